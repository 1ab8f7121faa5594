#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// The folders a request may touch, and who asked. The tool passes the real ones; tests
// pass temporary folders.
struct TrashHelperRoots {
    std::string applicationsDirectory; // app bundles may come from anywhere below it
    std::string homeDirectory;         // home folder of the user who asked
    uid_t requestingUser;              // must own homeDirectory, its Library and its .Trash
};

struct TrashMovePair {
    std::string source;
    std::string destination;
};

// An open folder descriptor, closed when the last holder lets go.
class DirectoryHandle {
public:
    explicit DirectoryHandle(int fd) : m_fd(fd) {}
    ~DirectoryHandle();
    DirectoryHandle(const DirectoryHandle &) = delete;
    DirectoryHandle &operator=(const DirectoryHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The home folder of one request, opened once: every walk below it starts from this
// descriptor, so swapping the home's path for a link meanwhile changes nothing.
struct OpenedHome {
    TrashHelperRoots roots;
    std::shared_ptr<DirectoryHandle> home; // a folder owned by roots.requestingUser
    std::string error;                     // empty when it is open
};

// A pair that passed every check, with its two parent folders held open, so the rename
// acts on the folders that were checked even if a path is swapped for a link meanwhile.
struct CheckedTrashMove {
    TrashMovePair pair;
    std::shared_ptr<DirectoryHandle> sourceParent;
    std::string sourceName;
    std::shared_ptr<DirectoryHandle> trash;
    std::string destinationName;
    std::string error; // empty when the pair may be moved
};

struct CheckedTrashRequest {
    std::vector<TrashMovePair> pairs;
    OpenedHome home;
    std::string error; // empty when every pair may be moved
};

// Opens homeDirectory without following a link at its last name; it must be a folder
// owned by requestingUser, and not the root folder.
OpenedHome openHome(const TrashHelperRoots &roots);

// The checks of the privileged tool: every path given on its command line goes through
// them before anything moves. A source is never a symbolic link (nor reached through
// one below a root) and is either an ".app" folder below applicationsDirectory or an
// item below homeDirectory/Library, a folder owned by requestingUser; a destination is a
// free name directly inside homeDirectory/.Trash, a folder owned by requestingUser.
// `home` must have opened without an error.
CheckedTrashMove checkTrashMove(const TrashMovePair &pair, const OpenedHome &home);

// The whole command line (without the program name): the word "trash", then complete
// pairs, each checked with checkTrashMove; no source or destination may appear twice.
CheckedTrashRequest checkTrashRequest(const std::vector<std::string> &arguments,
                                      const TrashHelperRoots &roots);
