/*
 * Runs a program as a child process and measures it. The parent captures the child's standard
 * output through a pipe, reads it to end of file, then collects the exit status and resource use
 * with wait4. Wall time spans from just before the fork to after the wait, so it includes start-up
 * and exit. Any failure, including a nonzero exit, ends the benchmark.
 */
#include "ProcessUsage.h"

#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double msOf(const struct timeval &time)
{
    // 1 s and 500000 µs give 1500 ms.
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

double nowMs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

[[noreturn]] void fail(const QString &program, const char *what)
{
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), what);
    std::exit(1);
}

} // namespace

ProcessUsage ProcessUsage::of(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    // argv points into the arrays in `words`, which must not change until exec.
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipe[2];
    // O_CLOEXEC closes both ends in the child at exec. The copy that dup2 puts on standard output
    // does not carry the flag, so it stays open in the program.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        fail(program, "pipe");
    const double start = nowMs();
    const pid_t child = ::fork();
    if (child < 0)
        fail(program, "fork");
    if (child == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    ProcessUsage usage;
    char buffer[4096];
    // The parent has closed its write end, so a read of 0 means the child closed standard output.
    // Reading everything before waiting keeps a child with more output than the pipe holds from
    // blocking.
    for (ssize_t count; (count = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (count > 0)
            usage.output.append(buffer, count);
        else if (errno != EINTR)
            break;
    }
    ::close(pipe[0]);
    int status = 0;
    struct rusage resources {};
    // A failed exec exits with 127, so it fails here as a bad exit status.
    if (::wait4(child, &status, 0, &resources) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(program, "exit status");
    usage.wallMs = nowMs() - start;
    usage.cpuMs = msOf(resources.ru_utime) + msOf(resources.ru_stime);
    // ru_maxrss is in kilobytes on Linux; 204800 gives 200 MiB.
    usage.peakMiB = double(resources.ru_maxrss) / 1024.0;
    return usage;
}
