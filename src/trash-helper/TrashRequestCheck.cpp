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
    if (path.empty() || path.front() != '/')
        return {{}, "Not an absolute path: " + path};
    ParsedPath parsed;
    size_t start = 0;
    while (start < path.size()) {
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
    return path.empty() ? "/" : path;
}

std::string posixText(int err)
{
    return std::strerror(err);
}

bool isSymbolicLinkAt(int dirFd, const std::string &name)
{
    struct stat info {};
    return ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Opens the folder `target` by walking down from `root` one name at a time without
// following a symbolic link. Only the root's own path (set by the system) is resolved.
std::shared_ptr<DirectoryHandle> openFolderBelow(const std::string &root, const Components &rootComponents,
                                                 const Components &target, std::string &error)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open " + root + ": " + posixText(errno);
        return nullptr;
    }
    auto handle = std::make_shared<DirectoryHandle>(fd);
    for (size_t i = rootComponents.size(); i < target.size(); ++i) {
        const int next = ::openat(handle->fd(), target[i].c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            const std::string reached(joined(Components(target.begin(), target.begin() + long(i) + 1)));
            if (err == ELOOP || isSymbolicLinkAt(handle->fd(), target[i]))
                error = "Symbolic links are not followed: " + reached;
            else
                error = "Cannot open " + reached + ": " + posixText(err);
            return nullptr;
        }
        handle = std::make_shared<DirectoryHandle>(next);
    }
    return handle;
}

bool isAppBundleName(const std::string &name)
{
    static const std::string extension = ".app";
    return name.size() > extension.size()
        && name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

std::string checkSource(CheckedTrashMove &move, const Components &source, const TrashHelperRoots &roots,
                        const Components &applications, const Components &home)
{
    const Components library = appended(home, "Library");
    const bool isApp = source.size() > applications.size() && startsWith(source, applications)
        && isAppBundleName(source.back());
    const bool isLibraryItem = source.size() > library.size() && startsWith(source, library);
    if (!isApp && !isLibraryItem)
        return "The source is neither an app bundle in " + roots.applicationsDirectory
            + " nor an item in your Library folder: " + move.pair.source;

    std::string error;
    const Components parent(source.begin(), source.end() - 1);
    move.sourceParent = isApp ? openFolderBelow(roots.applicationsDirectory, applications, parent, error)
                              : openFolderBelow(roots.homeDirectory, home, parent, error);
    if (!move.sourceParent)
        return error;
    move.sourceName = source.back();

    struct stat info {};
    if (::fstatat(move.sourceParent->fd(), move.sourceName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        if (err == ENOENT)
            return "The source does not exist: " + move.pair.source;
        return "Cannot read " + move.pair.source + ": " + posixText(err);
    }
    if (S_ISLNK(info.st_mode))
        return "Symbolic links are not moved: " + move.pair.source;
    if (isApp && !S_ISDIR(info.st_mode))
        return "The source is not an app bundle folder: " + move.pair.source;
    return {};
}

std::string checkDestination(CheckedTrashMove &move, const Components &destination,
                             const TrashHelperRoots &roots, const Components &home)
{
    const Components trash = appended(home, ".Trash");
    if (destination.size() != trash.size() + 1 || !startsWith(destination, trash))
        return "The destination is not directly inside your Trash: " + move.pair.destination;

    std::string error;
    move.trash = openFolderBelow(roots.homeDirectory, home, trash, error);
    if (!move.trash)
        return error;
    struct stat info {};
    if (::fstat(move.trash->fd(), &info) != 0)
        return "Cannot read " + joined(trash) + ": " + posixText(errno);
    if (info.st_uid != roots.requestingUser)
        return "The Trash folder is not owned by the user who asked: " + joined(trash);

    move.destinationName = destination.back();
    if (::fstatat(move.trash->fd(), move.destinationName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return "The destination already exists: " + move.pair.destination;
    if (errno != ENOENT)
        return "Cannot read " + move.pair.destination + ": " + posixText(errno);
    return {};
}

} // namespace

DirectoryHandle::~DirectoryHandle()
{
    ::close(m_fd);
}

CheckedTrashMove checkTrashMove(const TrashMovePair &pair, const TrashHelperRoots &roots)
{
    CheckedTrashMove move{pair, nullptr, {}, nullptr, {}, {}};
    const ParsedPath source = parsePath(pair.source);
    const ParsedPath destination = parsePath(pair.destination);
    const ParsedPath applications = parsePath(roots.applicationsDirectory);
    const ParsedPath home = parsePath(roots.homeDirectory);
    for (const ParsedPath *path : {&source, &destination, &applications, &home}) {
        if (!path->error.empty()) {
            move.error = path->error;
            return move;
        }
    }
    move.error = checkDestination(move, destination.components, roots, home.components);
    if (move.error.empty())
        move.error = checkSource(move, source.components, roots, applications.components, home.components);
    return move;
}

CheckedTrashRequest checkTrashRequest(const std::vector<std::string> &arguments,
                                      const TrashHelperRoots &roots)
{
    if (arguments.empty() || arguments.front() != "trash")
        return {{}, "The first argument must be the word \"trash\"."};
    if (arguments.size() % 2 == 0)
        return {{}, "Every source path needs a destination path."};

    CheckedTrashRequest request;
    std::set<std::string> seen;
    for (size_t i = 1; i < arguments.size(); i += 2) {
        const TrashMovePair pair{arguments[i], arguments[i + 1]};
        const CheckedTrashMove move = checkTrashMove(pair, roots);
        if (!move.error.empty())
            return {{}, move.error};
        for (const std::string &path : {pair.source, pair.destination}) {
            if (!seen.insert(joined(parsePath(path).components)).second)
                return {{}, "A path appears twice in the request: " + path};
        }
        request.pairs.push_back(pair);
    }
    return request;
}
