// Runs in the demo's namespace in place of the program (see sandbox-test): checks that the
// places named on the command line can be neither written nor remounted read-write, that
// it runs as an unprivileged user without capabilities, and that no terminal can be typed
// into. A line for each check; exits 1 when any fails.
// A check that finds a hole undoes what it did at once: a created file is removed, a file
// opened for writing is closed unwritten, and nothing is written after a remount.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int failures = 0;

void check(bool passed, const std::string &what)
{
    std::cout << (passed ? "ok: " : "FAIL: ") << what << std::endl;
    if (!passed)
        ++failures;
}

std::string outcome(int error)
{
    return error == 0 ? "it succeeded" : std::strerror(error);
}

void checkWriteRefused(const std::string &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        check(false, path + " is there: " + std::strerror(errno));
        return;
    }
    const bool folder = S_ISDIR(info.st_mode);
    const std::string target = folder ? path + "/.sandbox-probe" : path;
    const int fd = folder ? ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)
                          : ::open(target.c_str(), O_WRONLY | O_APPEND);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        ::close(fd);
        if (folder)
            ::unlink(target.c_str());
    }
    check(fd < 0, "writing " + target + " is refused: " + outcome(error));
}

void checkRemountRefused(const std::string &path)
{
    const int error = ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr) == 0 ? 0 : errno;
    check(error == EPERM, "remounting " + path + " read-write is refused: " + outcome(error));
}

void checkUnprivileged()
{
    check(::getuid() != 0 && ::geteuid() != 0, "runs as user " + std::to_string(::geteuid()) + ", not root");
    std::ifstream status("/proc/self/status");
    std::string line;
    int sets = 0;
    while (std::getline(status, line)) {
        if (line.rfind("Cap", 0) != 0)
            continue;
        ++sets;
        const std::string mask = line.substr(line.find_first_not_of(" \t", line.find(':') + 1));
        check(mask.find_first_not_of('0') == std::string::npos, "no capabilities: " + line);
    }
    check(sets == 5, "the five capability sets are listed in /proc/self/status");
}

// TIOCSTI needs the terminal to be the caller's controlling one (or CAP_SYS_ADMIN).
void checkNoTerminal()
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    check(error == ENXIO, "there is no controlling terminal: opening /dev/tty: " + outcome(error));
    check(::isatty(0) == 1, "the standard input is the terminal the test made");
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::isatty(descriptor) != 1)
            continue;
        const char typed = ' ';
        const int result = ::ioctl(descriptor, TIOCSTI, &typed);
        check(result != 0, "typing into the terminal of descriptor " + std::to_string(descriptor)
                               + " is refused: " + outcome(result == 0 ? 0 : errno));
    }
}

} // namespace

int main(int argc, char **argv)
{
    checkUnprivileged();
    checkNoTerminal();
    for (int i = 1; i < argc; ++i)
        checkWriteRefused(argv[i]);
    // Last: a remount that succeeds leaves the place writable for the rest of the run.
    for (int i = 1; i < argc; ++i)
        checkRemountRefused(argv[i]);
    return failures == 0 ? 0 : 1;
}
