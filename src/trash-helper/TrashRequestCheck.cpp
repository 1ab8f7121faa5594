/*
 * Validates the trash tool's command line against the file system before anything moves.
 * checkTrashRequest splits the arguments into pairs, opens the home folder once with openHome and
 * sends each pair through checkTrashMove, which checks the destination and then the source. Each
 * folder is reached through openFolderBelow, which walks down from a descriptor already open, one
 * name at a time with O_NOFOLLOW, so a symbolic link on the way is refused. The descriptors left
 * in CheckedTrashMove are shared DirectoryHandles that close when their last holder lets go.
 * Errors travel as strings, and an empty string means success.
 */
#include "TrashRequestCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Components = std::vector<std::string>;

struct ParsedPath {
    Components components;
    std::string error;
};

// Splits an absolute path into its names; repeated and trailing separators are
// harmless, "." and ".." are refused so a path says plainly where it goes.
ParsedPath parsePath(const std::string &path)
{
    // An empty or relative path is refused. "/" passes and yields no components.
    if (path.empty() || path.front() != '/')
        return {{}, "Not an absolute path: " + path};
    ParsedPath parsed;
    size_t start = 0;
    while (start < path.size()) {
        // std::min turns npos into the end of the path for the last name. Tracing "/a//b/": the
        // names read are "", "a", "", "b", the empty ones are skipped, and the result is
        // {"a","b"}.
        const size_t end = std::min(path.find('/', start), path.size());
        std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        if (name == "." || name == "..")
            return {{}, "Paths must not contain \".\" or \"..\": " + path};
        parsed.components.push_back(std::move(name));
    }
    return parsed;
}

bool startsWith(const Components &path, const Components &prefix)
{
    // Compares whole names, so /Applications2/x does not start with /Applications.
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

Components appended(Components components, const std::string &name)
{
    components.push_back(name);
    return components;
}

std::string joined(const Components &components)
{
    std::string path;
    for (const std::string &name : components)
        path += "/" + name;
    // An empty list stands for the root folder, so the result is never an empty string.
    return path.empty() ? "/" : path;
}

std::string posixText(int err)
{
    return std::strerror(err);
}

bool isSymbolicLinkAt(int dirFd, const std::string &name)
{
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW looks at the link itself. It is used after a failed open, to tell a link
    // apart from other causes.
    return ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Opens the folder `target` by walking down from `start`, the open folder at `startPath`,
// one name at a time without following a symbolic link.
std::shared_ptr<DirectoryHandle> openFolderBelow(std::shared_ptr<DirectoryHandle> start, const Components &startPath,
                                                 const Components &target, std::string &error)
{
    std::shared_ptr<DirectoryHandle> handle = std::move(start);
    // Begins at startPath.size() because the first names of `target` are taken to be those of
    // startPath, which is already open as `start`. Every caller passes a target that begins with
    // its startPath.
    for (size_t i = startPath.size(); i < target.size(); ++i) {
        const int next = ::openat(handle->fd(), target[i].c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            // `reached` is the path up to and including the name that failed, so the message shows
            // where the walk stopped.
            const std::string reached(joined(Components(target.begin(), target.begin() + long(i) + 1)));
            // ELOOP is the usual result of O_NOFOLLOW on a link. The extra lookup also reports a
            // link when the open failed with another errno.
            if (err == ELOOP || isSymbolicLinkAt(handle->fd(), target[i]))
                error = "Symbolic links are not followed: " + reached;
            else
                error = "Cannot open " + reached + ": " + posixText(err);
            return nullptr;
        }
        // The new handle replaces the previous one. The parent's descriptor closes here unless
        // another holder keeps it, as opened.home does for the home folder.
        handle = std::make_shared<DirectoryHandle>(next);
    }
    return handle;
}

// Empty when the open folder at `path` belongs to `user`; `role` names it in the refusal.
std::string checkOwner(const DirectoryHandle &folder, const Components &path, uid_t user, const std::string &role)
{
    struct stat info {};
    // fstat on the descriptor checks the folder actually opened, not whatever the path names by
    // now.
    if (::fstat(folder.fd(), &info) != 0)
        return "Cannot read " + joined(path) + ": " + posixText(errno);
    if (info.st_uid != user)
        return "The " + role + " folder is not owned by the user who asked: " + joined(path);
    return {};
}

// Opens `path` as a folder; with O_NOFOLLOW in `flags`, a link at its last name is refused.
std::shared_ptr<DirectoryHandle> openRoot(const std::string &path, int flags, std::string &error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd >= 0)
        return std::make_shared<DirectoryHandle>(fd);
    const int err = errno;
    // Only an open made with O_NOFOLLOW reports a failure as a link; with flags 0 the system
    // followed any link itself.
    if ((flags & O_NOFOLLOW) && (err == ELOOP || isSymbolicLinkAt(AT_FDCWD, path)))
        error = "Symbolic links are not followed: " + path;
    else
        error = "Cannot open " + path + ": " + posixText(err);
    return nullptr;
}

bool isAppBundleName(const std::string &name)
{
    static const std::string extension = ".app";
    // Needs at least one character before ".app" and matches case by case, so "Tool.App" and a
    // bare ".app" are refused.
    return name.size() > extension.size()
        && name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

std::string checkSource(CheckedTrashMove &move, const Components &source, const OpenedHome &opened,
                        const Components &applications, const Components &home)
{
    const Components library = appended(home, "Library");
    // The size test refuses the applications folder itself. A bundle at any depth below it passes,
    // such as /Applications/Sub/Foo.app.
    const bool isApp = source.size() > applications.size() && startsWith(source, applications)
        && isAppBundleName(source.back());
    // Any item below Library qualifies, but not Library itself.
    const bool isLibraryItem = source.size() > library.size() && startsWith(source, library);
    if (!isApp && !isLibraryItem)
        return "The source is neither an app bundle in " + opened.roots.applicationsDirectory
            + " nor an item in your Library folder: " + move.pair.source;

    std::string error;
    const Components parent(source.begin(), source.end() - 1);
    if (isApp) {
        // The system's own folder: only its path is resolved, by the system.
        if (auto applicationsFolder = openRoot(opened.roots.applicationsDirectory, 0, error))
            move.sourceParent = openFolderBelow(std::move(applicationsFolder), applications, parent, error);
    } else if (auto libraryFolder = openFolderBelow(opened.home, home, library, error)) {
        // Library's owner is checked before the walk goes deeper. The home folder's owner was
        // checked in openHome.
        error = checkOwner(*libraryFolder, library, opened.roots.requestingUser, "Library");
        if (error.empty())
            move.sourceParent = openFolderBelow(std::move(libraryFolder), library, parent, error);
    }
    // Every failure above leaves sourceParent null with `error` set, so this one test covers them
    // all.
    if (!move.sourceParent)
        return error;
    move.sourceName = source.back();

    struct stat info {};
    // The last name is checked inside the parent that is held open. The walk stopped at the
    // parent, so a link at the final name is caught only here.
    if (::fstatat(move.sourceParent->fd(), move.sourceName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        if (err == ENOENT)
            return "The source does not exist: " + move.pair.source;
        return "Cannot read " + move.pair.source + ": " + posixText(err);
    }
    if (S_ISLNK(info.st_mode))
        return "Symbolic links are not moved: " + move.pair.source;
    // Library items may be files or folders; an app source must be a folder.
    if (isApp && !S_ISDIR(info.st_mode))
        return "The source is not an app bundle folder: " + move.pair.source;
    return {};
}

std::string checkDestination(CheckedTrashMove &move, const Components &destination, const OpenedHome &opened,
                             const Components &home)
{
    const Components trash = appended(home, ".Trash");
    // Exactly one name below .Trash. With home /home/u, /home/u/.Trash/Foo.app passes, while
    // /home/u/.Trash itself and /home/u/.Trash/a/b do not.
    if (destination.size() != trash.size() + 1 || !startsWith(destination, trash))
        return "The destination is not directly inside your Trash: " + move.pair.destination;

    std::string error;
    move.trash = openFolderBelow(opened.home, home, trash, error);
    if (!move.trash)
        return error;
    error = checkOwner(*move.trash, trash, opened.roots.requestingUser, "Trash");
    if (!error.empty())
        return error;

    move.destinationName = destination.back();
    struct stat info {};
    // Any entry with this name, even a dangling link, counts as taken.
    if (::fstatat(move.trash->fd(), move.destinationName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return "The destination already exists: " + move.pair.destination;
    // errno still holds the result of the failed fstatat.
    if (errno != ENOENT)
        return "Cannot read " + move.pair.destination + ": " + posixText(errno);
    return {};
}

} // namespace

DirectoryHandle::~DirectoryHandle()
{
    ::close(m_fd);
}

OpenedHome openHome(const TrashHelperRoots &roots)
{
    // The roots are copied in, so later checks can read the paths and the user from `opened`.
    OpenedHome opened{roots, nullptr, {}};
    const ParsedPath home = parsePath(roots.homeDirectory);
    opened.error = home.error;
    // parsePath yields no components only for the root, such as "/" or "//".
    if (opened.error.empty() && home.components.empty())
        opened.error = "The home folder must not be the root folder.";
    if (!opened.error.empty())
        return opened;
    auto folder = openRoot(roots.homeDirectory, O_NOFOLLOW, opened.error);
    // The owner is checked on the opened descriptor. The handle is kept only if both steps
    // succeed; otherwise it is dropped and closed.
    if (folder)
        opened.error = checkOwner(*folder, home.components, roots.requestingUser, "home");
    if (opened.error.empty())
        opened.home = std::move(folder);
    return opened;
}

CheckedTrashMove checkTrashMove(const TrashMovePair &pair, const OpenedHome &home)
{
    CheckedTrashMove move{pair, nullptr, {}, nullptr, {}, {}};
    const ParsedPath source = parsePath(pair.source);
    const ParsedPath destination = parsePath(pair.destination);
    for (const ParsedPath *path : {&source, &destination}) {
        if (!path->error.empty()) {
            move.error = path->error;
            return move;
        }
    }
    const ParsedPath applications = parsePath(home.roots.applicationsDirectory);
    if (!applications.error.empty()) {
        move.error = applications.error;
        return move;
    }
    // Its parse error is ignored here because `home` must have opened, and openHome already
    // refused a bad home path.
    const Components homePath = parsePath(home.roots.homeDirectory).components;
    // The source is checked only after the destination passes.
    move.error = checkDestination(move, destination.components, home, homePath);
    if (move.error.empty())
        move.error = checkSource(move, source.components, home, applications.components, homePath);
    return move;
}

CheckedTrashRequest checkTrashRequest(const std::vector<std::string> &arguments,
                                      const TrashHelperRoots &roots)
{
    CheckedTrashRequest request{{}, {roots, nullptr, {}}, {}};
    if (arguments.empty() || arguments.front() != "trash") {
        request.error = "The first argument must be the word \"trash\".";
        return request;
    }
    // The word "trash" plus complete pairs makes an odd count: 5 for two pairs. A count of 4
    // leaves a source without a destination.
    if (arguments.size() % 2 == 0) {
        request.error = "Every source path needs a destination path.";
        return request;
    }
    request.home = openHome(roots);
    request.error = request.home.error;

    std::set<std::string> seen;
    // Stops at the first error. i + 1 stays in range because the count is odd.
    for (size_t i = 1; i < arguments.size() && request.error.empty(); i += 2) {
        const TrashMovePair pair{arguments[i], arguments[i + 1]};
        request.error = checkTrashMove(pair, request.home).error;
        for (const std::string &path : {pair.source, pair.destination}) {
            // Paths are compared in their joined form, so "/a//b/" and "/a/b" count as the same
            // path. One set serves both sides, so a source equal to another pair's destination is
            // also refused.
            if (request.error.empty() && !seen.insert(joined(parsePath(path).components)).second)
                request.error = "A path appears twice in the request: " + path;
        }
        // The open handles from checkTrashMove are dropped; only the pair is kept. A pair that
        // failed is pushed too, but the list is cleared below on any error.
        request.pairs.push_back(pair);
    }
    if (!request.error.empty())
        request.pairs.clear();
    return request;
}
