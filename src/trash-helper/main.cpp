// KorvaneTrashHelper: started as root after administrator approval; moves the items
// named on its command line into the Trash of the user who asked and answers with a
// property list on standard output. Exit status 0 when everything moved, else 1.

#include "TrashRequestRunner.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

const char *const applicationsDirectory = "/Applications";

// pkexec names the user who asked in PKEXEC_UID; it is believed only when we run as
// root, since any caller can set the variable. Otherwise the real user asked.
std::optional<uid_t> requestingUser()
{
    const char *pkexecUid = std::getenv("PKEXEC_UID");
    if (::getuid() != 0 || !pkexecUid)
        return ::getuid();
    const std::string_view text(pkexecUid);
    uid_t uid = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), uid);
    if (err != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return uid;
}

std::optional<std::string> homeDirectoryOf(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::string(found->pw_dir);
}

TrashReply handle(const std::vector<std::string> &arguments)
{
    const std::optional<uid_t> uid = requestingUser();
    if (!uid)
        return {{}, "PKEXEC_UID does not hold a user id."};
    const std::optional<std::string> home = homeDirectoryOf(*uid);
    if (!home)
        return {{}, "No home folder is known for user " + std::to_string(*uid) + "."};
    return runTrashRequest(arguments, TrashHelperRoots{applicationsDirectory, *home, *uid});
}

bool writeAll(int fd, const std::string &data)
{
    for (size_t offset = 0; offset < data.size();) {
        const ssize_t count = ::write(fd, data.data() + offset, data.size() - offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        offset += size_t(count);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const TrashReply reply = handle(arguments);
    const bool written = writeAll(STDOUT_FILENO, reply.toPropertyList());
    return written && reply.error.empty() ? 0 : 1;
}
