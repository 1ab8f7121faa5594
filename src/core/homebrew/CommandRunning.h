#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Runs a program and hands back what it wrote to standard output. Implementations
// throw HomebrewError when the program fails or times out, and PlatformError when
// it cannot be started. Calls may come from several threads at once.
class CommandRunning {
public:
    virtual ~CommandRunning() = default;

    // `executableURL` is a file URL; the arguments reach the program as they are,
    // never through a shell. Without a timeout the call lasts as long as the program.
    virtual QString run(const QUrl &executableURL, const QStringList &arguments,
                        std::optional<double> timeoutSeconds) = 0;
};
