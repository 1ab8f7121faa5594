#include "platform/FolderWalk.h"

#include "platform/FileError.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int subfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// An entry whose listing told its type and nothing more.
ResourceValues typeOnly(bool isDirectory, bool isSymbolicLink)
{
    ResourceValues values;
    values.isDirectory = isDirectory;
    values.isSymbolicLink = isSymbolicLink;
    return values;
}

bool isOutOfDescriptors(int err)
{
    return err == EMFILE || err == ENFILE;
}

} // namespace

ResourceValues sizeValuesFrom(const struct stat &info)
{
    ResourceValues values;
    values.isDirectory = S_ISDIR(info.st_mode);
    values.isRegularFile = S_ISREG(info.st_mode);
    values.isSymbolicLink = S_ISLNK(info.st_mode);
    values.allocatedSize = qint64(info.st_blocks) * 512;
    values.totalAllocatedSize = values.allocatedSize;
    values.fileSize = qint64(info.st_size);
    return values;
}

FolderWalk::FolderWalk(const WalkVisitor &visitor, const QString &path, SubtreeExchange *exchange,
                       size_t shareAfter, Shortage shortage)
    : m_visitor(visitor), m_path(path), m_exchange(exchange), m_shareAfter(shareAfter),
      m_shortage(shortage)
{
}

FolderWalk::~FolderWalk()
{
    closeAll();
}

void FolderWalk::closeAll()
{
    for (const Level &level : m_levels) {
        if (level.fd >= 0)
            ::close(level.fd);
    }
    m_levels.clear();
    m_listingsSize = 0;
}

bool FolderWalk::run(int fd)
{
    // Whichever way the run ends, it leaves no descriptor open.
    struct Closing {
        FolderWalk &walk;
        ~Closing() { walk.closeAll(); }
    } closing{*this};
    m_met = 0;
    enter(fd);
    while (!m_levels.empty()) {
        Level &level = m_levels.back();
        if (level.next == level.end) {
            leave();
            continue;
        }
        level.current = level.next;
        const auto *entry = reinterpret_cast<const struct dirent64 *>(m_listings.get() + level.current);
        level.next += entry->d_reclen;
        if (entry->d_name[0] == '.')
            continue; // hidden, and "." and ".."
        ++m_met;
        if (!visit(entry->d_name, entry->d_type))
            return false;
    }
    return true;
}

// Walks the open folder `fd` next, below the folder being read.
void FolderWalk::enter(int fd)
{
    m_levels.emplace_back(fd);
    readListing(m_levels.back());
    const size_t depth = m_levels.size() - 1;
    if (depth >= heldDepth)
        release(depth - 1);
}

// The whole listing; a folder that stops reading gives what it gave so far.
void FolderWalk::readListing(Level &level)
{
    level.begin = level.next = m_listingsSize;
    for (;;) {
        if (m_listingsCapacity - m_listingsSize < chunkSize) {
            const size_t capacity = std::max(2 * m_listingsCapacity, m_listingsSize + chunkSize);
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (m_listingsSize > 0)
                std::memcpy(grown.get(), m_listings.get(), m_listingsSize);
            m_listings = std::move(grown);
            m_listingsCapacity = capacity;
        }
        const ssize_t length = ::getdents64(level.fd, m_listings.get() + m_listingsSize, chunkSize);
        if (length <= 0)
            break;
        m_listingsSize += size_t(length);
    }
    level.end = m_listingsSize;
}

// The folder being read is done: back to its parent, opened again when it was released.
void FolderWalk::leave()
{
    const size_t depth = m_levels.size() - 1;
    if (depth > 0 && m_levels[depth - 1].fd < 0)
        reopen(depth - 1);
    ::close(m_levels.back().fd);
    m_listingsSize = m_levels.back().begin;
    m_levels.pop_back();
}

bool FolderWalk::visit(const char *name, unsigned char type)
{
    static const std::optional<ResourceValues> folder = typeOnly(true, false);
    static const std::optional<ResourceValues> link = typeOnly(false, true);
    static const std::optional<ResourceValues> other = typeOnly(false, false);
    switch (type) {
    case DT_DIR:
        return m_visitor(folder) && visitFolder(name);
    case DT_LNK:
        return m_visitor(link);
    case DT_REG:
    case DT_UNKNOWN:
        break;
    default:
        return m_visitor(other);
    }
    struct stat info {};
    if (::fstatat(m_levels.back().fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return m_visitor(std::nullopt);
    const std::optional<ResourceValues> values = sizeValuesFrom(info);
    if (!m_visitor(values))
        return false;
    if (values->isDirectory)
        descend(name);
    return true;
}

// The contents of the subfolder being visited: walked next, or stood for by the exchange
// when another thread took them.
bool FolderWalk::visitFolder(const char *name)
{
    if (!m_exchange) {
        descend(name);
        return true;
    }
    shareLater();
    Level &level = m_levels.back();
    if (level.nextShared == level.shared.size() || level.shared[level.nextShared].offset != level.current) {
        descend(name);
        return true;
    }
    const std::shared_ptr<SharedSubtree> subtree = std::move(level.shared[level.nextShared++].subtree);
    const int fd = m_exchange->reclaim(*subtree);
    if (fd < 0)
        return m_exchange->reached(subtree);
    enter(fd);
    return true;
}

// Opens the subfolder `name` of the folder being read to walk it next; a folder that cannot
// be read is left out.
void FolderWalk::descend(const char *name)
{
    const int fd = openOrRelease(m_levels.back().fd, name, subfolderFlags, m_levels.size() - 1);
    if (fd >= 0)
        enter(fd);
}

// Offers the exchange the subfolders that come after the entries being visited, shallowest
// first: those hold most of what is left. Only the levels above `heldDepth` and the folder
// being read hold descriptors to open them with (so a deep walk looks at a bounded number
// of levels), and the walk offers none once descriptors run short.
void FolderWalk::shareLater()
{
    if (m_met < m_shareAfter)
        return;
    const size_t held = std::min(m_levels.size(), heldDepth);
    for (size_t depth = 0; depth < held; ++depth) {
        if (!m_exchange->wantsSubtree() || !offerFrom(m_levels[depth]))
            return;
    }
    if (m_levels.size() > held && m_exchange->wantsSubtree())
        offerFrom(m_levels.back());
}

// Offers the subfolders of the level after its entry being visited; false when descriptors
// ran short.
bool FolderWalk::offerFrom(Level &level)
{
    if (level.fd < 0)
        return true; // released for the time being
    size_t offset = std::max(level.shareFrom, level.next);
    while (offset < level.end && m_exchange->wantsSubtree()) {
        const auto *entry = reinterpret_cast<const struct dirent64 *>(m_listings.get() + offset);
        if (entry->d_type == DT_DIR && entry->d_name[0] != '.') {
            const int fd = ::openat(level.fd, entry->d_name, subfolderFlags);
            if (fd < 0 && isOutOfDescriptors(errno)) {
                level.shareFrom = offset;
                return false;
            }
            if (fd >= 0)
                level.shared.push_back(Shared{offset, m_exchange->share(fd)});
        }
        offset += entry->d_reclen;
    }
    level.shareFrom = offset;
    return true;
}

// Opens an entry of the folder `parent`, which belongs to the level `depth`; out of
// descriptors, gives back those of the levels above it, shallowest first. -1 when the entry
// cannot be opened; throws when no descriptor is left to give back, or the walk gives none.
int FolderWalk::openOrRelease(int parent, const char *name, int flags, size_t depth)
{
    for (;;) {
        const int fd = ::openat(parent, name, flags);
        if (fd >= 0 || !isOutOfDescriptors(errno))
            return fd;
        const int err = errno;
        size_t shallowest = 0;
        while (m_shortage == Shortage::Release && shallowest < depth && !release(shallowest))
            ++shallowest;
        if (m_shortage == Shortage::Throw || shallowest == depth)
            throw fileError(err, FileAccess::Read, QStringLiteral("read"), m_path);
    }
}

// Closes the level's descriptor, remembering which folder it was; false when it holds none.
bool FolderWalk::release(size_t depth)
{
    Level &level = m_levels[depth];
    struct stat info {};
    if (level.fd < 0 || ::fstat(level.fd, &info) != 0)
        return false;
    level.device = info.st_dev;
    level.inode = info.st_ino;
    ::close(level.fd);
    level.fd = -1;
    return true;
}

// Opens the released level again through its subfolder's "..", which must still lead to it.
void FolderWalk::reopen(size_t depth)
{
    const int fd = openOrRelease(m_levels[depth + 1].fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                                 depth);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_dev != m_levels[depth].device
        || info.st_ino != m_levels[depth].inode) {
        const int err = fd < 0 ? errno : ENOENT; // moved away while it was walked
        if (fd >= 0)
            ::close(fd);
        throw fileError(err, FileAccess::Read, QStringLiteral("read"), m_path);
    }
    m_levels[depth].fd = fd;
}
