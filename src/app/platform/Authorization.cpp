#include "platform/Authorization.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, passed unchanged to the spawned tool.
extern char **environ;

namespace {

// pkexec's exit statuses when it did not run the tool.
constexpr int pkexecDismissed = 126;
// These are checked only when pkexec was used, because a tool run directly could exit with the
// same numbers for its own reasons.
constexpr int pkexecNotAuthorized = 127;

const char *const pkexecLocation = "/usr/bin/pkexec";

// Owns one descriptor and closes it on reset or destruction, unless release has handed it over.
// Copying is deleted so no descriptor is closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// started stays false when the pipe or the spawn failed; exitCode stays -1 unless the process
// exited normally.
struct ToolRun {
    bool started = false;
    int exitCode = -1;
    std::string output;
};

// Starts argv[0] with standard input from /dev/null and standard output into a pipe,
// reads the pipe to its end and waits for the process.
ToolRun runTool(const std::vector<const char *> &argv)
{
    ToolRun run;
    int ends[2];
    // O_CLOEXEC keeps both ends out of the child, so the dup2 below gives the child its only
    // writer, on standard output.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return run;
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    pid_t pid = 0;
    const int spawnError = ::posix_spawn(&pid, argv[0], &actions, nullptr,
                                         const_cast<char *const *>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed here, or read would never see end-of-file while this
    // process still held a writer.
    writeEnd.reset();
    if (spawnError != 0)
        return run;
    run.started = true;

    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(readEnd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // A count of 0 is end-of-file after the tool closed its output. Any other read error also
        // ends the loop and keeps what was already read.
        if (count <= 0)
            break;
        run.output.append(buffer, size_t(count));
    }
    int status = 0;
    // The wait comes after the pipe is drained, so a tool with much output never blocks on a full
    // pipe while the parent waits for it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool killed by a signal gets -1, which matches neither pkexec status.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A readable stream holding `data`, backed by an anonymous memory file.
FILE *streamOver(const std::string &data)
{
    FileDescriptor fd(::memfd_create("korvane-tool-output", MFD_CLOEXEC));
    if (fd.get() < 0)
        return nullptr;
    // write may take only part of the data, so the loop advances by the amount written and retries
    // after EINTR.
    for (size_t offset = 0; offset < data.size();) {
        const ssize_t count = ::write(fd.get(), data.data() + offset, data.size() - offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return nullptr;
        offset += size_t(count);
    }
    // The stream must start at the beginning of the data just written.
    if (::lseek(fd.get(), 0, SEEK_SET) != 0)
        return nullptr;
    FILE *stream = ::fdopen(fd.get(), "r");
    // Once fdopen owns the descriptor, the wrapper must release it and not close it; if fdopen
    // fails, the wrapper closes it.
    if (stream)
        fd.release();
    return stream;
}

} // namespace

Authorization::Elevation Authorization::Elevation::forCurrentProcess()
{
    // An effective uid of 0 means the tool runs without a prompt; the pkexec path is kept either
    // way.
    return {::geteuid() == 0, QString::fromLatin1(pkexecLocation)};
}

Authorization::Status Authorization::create(std::unique_ptr<Authorization> &reference, Elevation elevation)
{
    // This never fails, and the new reference starts with no rights.
    reference.reset(new Authorization(std::move(elevation)));
    return success;
}

Authorization::Status Authorization::copyRights(const char *rightName, Flags flags)
{
    const Flags needed = flagInteractionAllowed | flagExtendRights;
    // A null name, any other right name, or flags missing either required bit is denied.
    if (!rightName || std::strcmp(rightName, adminRightName) != 0 || (flags & needed) != needed)
        return errDenied;
    // pkexec asks when the tool starts; here it only has to be there to ask.
    if (!m_elevation.direct && ::access(QFile::encodeName(m_elevation.pkexecPath).constData(), X_OK) != 0)
        return errInternal;
    // executeWithPrivileges relies on this flag alone, and the shown code never clears it.
    m_isAdministratorGranted = true;
    return success;
}

Authorization::Status Authorization::executeWithPrivileges(const char *toolPath, char *const *arguments,
                                                           FILE **communicationsPipe)
{
    if (!m_isAdministratorGranted)
        return errDenied;
    // Kept in a local because argv holds pointers into it until runTool returns.
    const QByteArray pkexec = QFile::encodeName(m_elevation.pkexecPath);
    std::vector<const char *> argv;
    if (!m_elevation.direct)
        argv.push_back(pkexec.constData());
    argv.push_back(toolPath);
    // A null argument list is treated as no arguments.
    for (char *const *argument = arguments; argument && *argument; ++argument)
        argv.push_back(*argument);
    argv.push_back(nullptr);

    const ToolRun run = runTool(argv);
    if (!run.started)
        return errToolExecuteFailure;
    // Example: closing the password dialog makes pkexec exit with 126, so the call gives
    // errCanceled although the tool never ran.
    if (!m_elevation.direct && run.exitCode == pkexecDismissed)
        return errCanceled;
    if (!m_elevation.direct && run.exitCode == pkexecNotAuthorized)
        return errInteractionNotAllowed;
    // With no pipe requested, the output is dropped and only the status reports the outcome.
    if (communicationsPipe) {
        *communicationsPipe = streamOver(run.output);
        if (!*communicationsPipe)
            return errToolExecuteFailure;
    }
    return success;
}

std::optional<QString> Authorization::errorMessage(Status status)
{
    switch (status) {
    case success:
        return QStringLiteral("No error.");
    case errDenied:
        return QStringLiteral("The authorization was denied.");
    case errCanceled:
        return QStringLiteral("The authorization was canceled by the user.");
    case errInteractionNotAllowed:
        return QStringLiteral("The administrator did not authorize this operation.");
    case errInternal:
        return QStringLiteral("No administrator prompt is available: pkexec (polkit) is not installed.");
    case errToolExecuteFailure:
        return QStringLiteral("The privileged tool could not be started.");
    // Other statuses give no text, so the caller can fall back to its own message.
    default:
        return std::nullopt;
    }
}
