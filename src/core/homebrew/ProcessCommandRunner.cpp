#include "homebrew/ProcessCommandRunner.h"

#include "homebrew/HomebrewError.h"
#include "platform/FileManager.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// How often the runner looks whether the child has exited while it waits for output.
constexpr int pollIntervalMs = 10;
// How long a child asked to terminate may take before it is killed.
constexpr auto terminateGrace = std::chrono::milliseconds(500);
// Keeps the deadline arithmetic finite for absurd timeouts.
constexpr double longestTimeoutSeconds = 1e7;

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    Descriptor() = default;
    ~Descriptor() { close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    void reset(int fd)
    {
        close();
        m_fd = fd;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// One pipe from the child: the parent reads its end without blocking and collects
// everything until the end of the stream.
struct OutputPipe {
    Descriptor readEnd;
    Descriptor writeEnd;
    QByteArray data;

    bool isOpen() const { return readEnd.get() >= 0; }

    // Reads what is there now; closes the read end at the end of the stream.
    void readAvailable()
    {
        char buffer[65536];
        while (isOpen()) {
            const ssize_t count = ::read(readEnd.get(), buffer, sizeof buffer);
            if (count > 0) {
                data.append(buffer, count);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else {
                if (count == 0 || errno != EAGAIN)
                    readEnd.close();
                return;
            }
        }
    }
};

void openPipe(OutputPipe &pipe, const QString &path)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw fileError(errno, FileAccess::Other, QStringLiteral("run"), path);
    pipe.readEnd.reset(fds[0]);
    pipe.writeEnd.reset(fds[1]);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
}

// The child of one call, leader of its own process group. Until it has been reaped
// the object owns it: destroying it early kills the group and reaps the child.
class Child {
public:
    Child(const QString &path, const QStringList &arguments, OutputPipe &out, OutputPipe &err)
    {
        const QByteArray program = QFile::encodeName(path);
        std::vector<QByteArray> words{program};
        for (const QString &argument : arguments)
            words.push_back(argument.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out.writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err.writeEnd.get(), STDERR_FILENO);

        // Its own group, so a timeout reaches the descendants too; signals as a fresh
        // program expects them.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        const int result = posix_spawn(&m_pid, program.constData(), &actions, &attributes,
                                       argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        out.writeEnd.close();
        err.writeEnd.close();
        if (result != 0)
            throw fileError(result, FileAccess::Other, QStringLiteral("run"), path);
    }

    ~Child()
    {
        if (m_pid > 0) {
            signalGroup(SIGKILL);
            reap();
        }
    }

    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Whether the child has exited; it stays a zombie, so its group cannot be reused.
    bool hasExited() const
    {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return errno != EINTR;
        return info.si_pid != 0;
    }

    void signalGroup(int signal) const { ::killpg(m_pid, signal); }

    // Waits for the child to exit and collects it; true when it exited with status 0.
    bool reap()
    {
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(m_pid, &status, 0);
        } while (result < 0 && errno == EINTR);
        m_pid = -1;
        return result > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
};

void waitForOutput(OutputPipe &out, OutputPipe &err)
{
    pollfd fds[2];
    nfds_t count = 0;
    for (OutputPipe *pipe : {&out, &err}) {
        if (pipe->isOpen())
            fds[count++] = pollfd{pipe->readEnd.get(), POLLIN, 0};
    }
    ::poll(fds, count, pollIntervalMs);
    out.readAvailable();
    err.readAvailable();
}

std::optional<Clock::time_point> deadlineAfter(std::optional<double> seconds)
{
    if (!seconds)
        return std::nullopt;
    const double bounded = std::isnan(*seconds) ? 0.0 : std::clamp(*seconds, 0.0, longestTimeoutSeconds);
    return Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

std::optional<QString> decodedUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString ProcessCommandRunner::run(const QUrl &executableURL, const QStringList &arguments,
                                  std::optional<double> timeoutSeconds)
{
    const QString path = executableURL.toLocalFile();
    OutputPipe out, err;
    openPipe(out, path);
    openPipe(err, path);
    Child child(path, arguments, out, err);

    // The deadline of the next step: the terminate request, then the kill.
    std::optional<Clock::time_point> deadline = deadlineAfter(timeoutSeconds);
    bool timedOut = false;
    bool killed = false;
    // The child's exit, not the end of its pipes, ends the wait: a descendant may
    // hold the pipes open after the child has gone.
    while (!child.hasExited()) {
        waitForOutput(out, err);
        if (!deadline || killed || Clock::now() < *deadline)
            continue;
        if (!timedOut) {
            child.signalGroup(SIGTERM);
            timedOut = true;
            deadline = Clock::now() + terminateGrace;
        } else {
            child.signalGroup(SIGKILL);
            killed = true;
        }
    }
    child.signalGroup(SIGKILL);
    out.readAvailable();
    err.readAvailable();
    const bool succeeded = child.reap();

    // A child ended by the timeout has not given its whole output, whatever its status.
    if (succeeded && !timedOut)
        return decodedUtf8(out.data).value_or(QString());
    const QString message =
        decodedUtf8(err.data).value_or(QStringLiteral("Homebrew command failed."));
    if (timedOut && message.isEmpty())
        throw HomebrewError::commandTimedOut();
    throw HomebrewError::commandFailed(message.trimmed());
}
