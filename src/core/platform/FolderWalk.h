#pragma once

#include "platform/FileManager.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <vector>

struct SharedSubtree;

// Where a walk hands the subfolders it has not reached yet to other threads (see
// ParallelFolderWalk). The walk still meets each shared subfolder in its own order and then
// either walks it after all or leaves it to the thread that took it.
class SubtreeExchange {
public:
    virtual ~SubtreeExchange() = default;

    // Whether another subfolder should be shared now.
    virtual bool wantsSubtree() const = 0;
    // Takes over the open subfolder `fd` and offers it to other threads.
    virtual SharedSubtree *share(int fd) = 0;
    // The walk reached the shared subfolder: its descriptor when no thread took it (the walk
    // goes on there), else -1.
    virtual int reclaim(SharedSubtree *subtree) = 0;
    // The walk reached a subfolder that another thread took: stands for its entries in the
    // walk's order; false once the walk ends.
    virtual bool reached(SharedSubtree *subtree) = 0;
};

// Depth-first walk over raw getdents64 listings of descriptors opened relative to their
// parent. The listing gives each entry's type, so only regular files (and entries whose
// type the file system leaves unknown) cost a stat; folders and links cost nothing more.
//
// A folder's listing is read whole before its entries are visited, so afterwards its
// descriptor only reaches those entries. Below `heldDepth` levels a folder's descriptor is
// closed while its subfolder is walked, and opened again through the subfolder's ".."
// (checked to be the same folder) afterwards; when the process runs out of descriptors, the
// shallowest ones held are given back the same way. A deep tree thus holds a bounded number
// of descriptors, and a walk that still cannot go on throws rather than end short.
//
// With an exchange, once `shareAfter` entries were met, the walk offers the exchange the
// subfolders it will reach later, shallowest first.
class FolderWalk {
public:
    FolderWalk(const FileManager::WalkVisitor &visitor, const QString &path,
               SubtreeExchange *exchange = nullptr, size_t shareAfter = 0);
    ~FolderWalk();
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    // Visits everything below the open folder `fd`, which the walk takes over; false once
    // the visitor ended the walk.
    bool run(int fd);

private:
    static constexpr size_t chunkSize = 32 * 1024;
    static constexpr size_t heldDepth = 16;

    struct Shared {
        size_t offset; // of the subfolder's entry in the listing
        SharedSubtree *subtree;
    };

    struct Level {
        explicit Level(int fd) : fd(fd) {}

        int fd; // -1 while released
        dev_t device = 0;
        ino_t inode = 0;
        const std::vector<char> *entries = nullptr;
        size_t offset = 0;     // of the entry being visited
        size_t shareFrom = 0;  // of the first entry not yet considered for sharing
        std::vector<Shared> shared;
        size_t nextShared = 0; // the first of `shared` not reached yet
    };

    bool walk(size_t depth);
    std::vector<char> listing(int fd) const;
    bool visit(size_t depth, const char *name, unsigned char type);
    bool visitFolder(size_t depth, const char *name);
    bool descend(size_t depth, const char *name);
    bool walkOpened(size_t depth, int fd);
    void shareLater();
    int openOrRelease(int parent, const char *name, int flags, size_t depth);
    bool release(size_t depth);
    void reopen(size_t depth);

    const FileManager::WalkVisitor &m_visitor;
    const QString &m_path;
    SubtreeExchange *m_exchange;
    size_t m_shareAfter;
    size_t m_met = 0;
    std::unique_ptr<char[]> m_chunk;
    std::vector<Level> m_levels; // the folders from the start down to the one being read
};

// Type and sizes of an entry; the date is left out.
ResourceValues sizeValuesFrom(const struct stat &info);
