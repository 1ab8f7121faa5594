#pragma once

#include "platform/ResourceValues.h"
#include "platform/WalkVisitor.h"

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <vector>

struct SharedSubtree;

// Where a walk hands the subfolders it has not reached yet to other threads (see
// ParallelFolderWalk). The walk still meets each shared subfolder in its own order and then
// walks it after all or leaves it to the exchange.
class SubtreeExchange {
public:
    virtual ~SubtreeExchange() = default;

    // Whether another subfolder should be shared now.
    virtual bool wantsSubtree() const = 0;
    // Takes over the open subfolder `fd` and offers it to other threads.
    virtual std::shared_ptr<SharedSubtree> share(int fd) = 0;
    // The walk reached the shared subfolder: its descriptor when no thread took it (the walk
    // goes on there), else -1.
    virtual int reclaim(SharedSubtree &subtree) = 0;
    // The walk reached a shared subfolder that another thread took; false ends the walk.
    virtual bool reached(const std::shared_ptr<SharedSubtree> &subtree) = 0;
};

// Depth-first walk over raw getdents64 listings of descriptors opened relative to their
// parent, without recursion: the open folders are a stack on the heap, so depth costs
// memory, not the thread's stack. The listing gives each entry's type, so only regular
// files (and entries whose type the file system leaves unknown) cost a stat; folders and
// links cost nothing more.
//
// A folder's listing is read whole before its entries are visited, so afterwards its
// descriptor only reaches those entries. Below `heldDepth` levels a folder's descriptor is
// closed while its subfolder is walked, and opened again through the subfolder's ".."
// (checked to be the same folder) afterwards. When the process runs out of descriptors, the
// walk gives back the shallowest ones it holds the same way (`Shortage::Release`), or it
// throws at once (`Shortage::Throw`, for a walk whose caller has a better way out). A deep tree thus holds a bounded number of
// descriptors, and a walk that still cannot go on throws rather than end short.
//
// With an exchange, once `shareAfter` entries were met, the walk offers the exchange the
// subfolders it will reach later, shallowest first.
class FolderWalk {
public:
    enum class Shortage { Release, Throw };

    FolderWalk(const WalkVisitor &visitor, const QString &path, SubtreeExchange *exchange = nullptr,
               size_t shareAfter = 0, Shortage shortage = Shortage::Release);
    ~FolderWalk();
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    // Visits everything below the open folder `fd`, which the walk takes over and closes
    // with all it opened; false once the visitor or the exchange ended the walk. May run
    // again, its memory reused.
    bool run(int fd);

private:
    static constexpr size_t chunkSize = 32 * 1024;
    static constexpr size_t heldDepth = 16;

    struct Shared {
        size_t offset; // of the subfolder's entry in the listings
        std::shared_ptr<SharedSubtree> subtree;
    };

    // One open folder; its listing lies in m_listings from `begin` to `end`.
    struct Level {
        explicit Level(int fd) : fd(fd) {}

        int fd; // -1 while released
        dev_t device = 0;
        ino_t inode = 0;
        size_t begin = 0;
        size_t end = 0;
        size_t current = 0;   // offset of the entry being visited
        size_t next = 0;      // of the entry after it
        size_t shareFrom = 0; // of the first entry not yet considered for sharing
        std::vector<Shared> shared;
        size_t nextShared = 0; // the first of `shared` not reached yet
    };

    void closeAll();
    void enter(int fd);
    void readListing(Level &level);
    void leave();
    bool visit(const char *name, unsigned char type);
    bool visitFolder(const char *name);
    void descend(const char *name);
    void shareLater();
    bool offerFrom(Level &level);
    int openOrRelease(int parent, const char *name, int flags, size_t depth);
    bool release(size_t depth);
    void reopen(size_t depth);

    const WalkVisitor &m_visitor;
    const QString &m_path;
    SubtreeExchange *m_exchange;
    const size_t m_shareAfter;
    const Shortage m_shortage;
    size_t m_met = 0;
    std::vector<Level> m_levels; // the folders from the start down to the one being read
    // The listings of m_levels, one after the other; never zero-filled.
    std::unique_ptr<char[]> m_listings;
    size_t m_listingsSize = 0;
    size_t m_listingsCapacity = 0;
};

// Type and sizes of an entry; the date is left out.
ResourceValues sizeValuesFrom(const struct stat &info);
