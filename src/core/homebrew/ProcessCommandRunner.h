#pragma once

#include "homebrew/CommandRunning.h"

// Runs the program as a child process in a process group of its own, with one pipe
// for its standard output and one for its standard error (standard input and the
// environment are inherited). Both pipes are read while the child runs.
//
// When the timeout passes, the group is asked to terminate and, if it is still there
// half a second later, killed. The call returns only after the child has exited and
// has been reaped; whatever is left in its group then (a background descendant still
// holding the pipes, say) is killed, so no process of the call outlives it.
//
// Exit status 0: the standard output as UTF-8 (the empty text when it is not valid
// UTF-8). Otherwise, or when the timeout ended the child, with M the standard error
// as UTF-8 (or "Homebrew command failed." when it is not valid UTF-8): commandTimedOut
// when the timeout ended the child and M is empty, else commandFailed(M trimmed).
class ProcessCommandRunner : public CommandRunning {
public:
    ProcessCommandRunner() = default;

    QString run(const QUrl &executableURL, const QStringList &arguments,
                std::optional<double> timeoutSeconds) override;
};
