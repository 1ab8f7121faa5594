#include "platform/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

const struct dirent64 *entryAt(const std::vector<char> &entries, size_t offset)
{
    return reinterpret_cast<const struct dirent64 *>(entries.data() + offset);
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

FolderWalk::FolderWalk(const FileManager::WalkVisitor &visitor, const QString &path,
                       SubtreeExchange *exchange, size_t shareAfter)
    : m_visitor(visitor), m_path(path), m_exchange(exchange), m_shareAfter(shareAfter),
      m_chunk(std::make_unique<char[]>(chunkSize))
{
}

FolderWalk::~FolderWalk()
{
    for (const Level &level : m_levels) {
        if (level.fd >= 0)
            ::close(level.fd);
    }
}

bool FolderWalk::run(int fd)
{
    m_levels.emplace_back(fd);
    return walk(0);
}

bool FolderWalk::walk(size_t depth)
{
    const std::vector<char> entries = listing(m_levels[depth].fd);
    m_levels[depth].entries = &entries;
    for (size_t offset = 0; offset < entries.size();) {
        const struct dirent64 *entry = entryAt(entries, offset);
        m_levels[depth].offset = offset;
        offset += entry->d_reclen;
        if (entry->d_name[0] == '.')
            continue; // hidden, and "." and ".."
        ++m_met;
        if (!visit(depth, entry->d_name, entry->d_type))
            return false;
    }
    return true;
}

// The whole listing; a folder that stops reading gives what it gave so far.
std::vector<char> FolderWalk::listing(int fd) const
{
    std::vector<char> entries;
    for (;;) {
        const ssize_t length = ::getdents64(fd, m_chunk.get(), chunkSize);
        if (length <= 0)
            return entries;
        entries.insert(entries.end(), m_chunk.get(), m_chunk.get() + length);
    }
}

bool FolderWalk::visit(size_t depth, const char *name, unsigned char type)
{
    static const std::optional<ResourceValues> folder = typeOnly(true, false);
    static const std::optional<ResourceValues> link = typeOnly(false, true);
    static const std::optional<ResourceValues> other = typeOnly(false, false);
    switch (type) {
    case DT_DIR:
        return m_visitor(folder) && visitFolder(depth, name);
    case DT_LNK:
        return m_visitor(link);
    case DT_REG:
    case DT_UNKNOWN:
        break;
    default:
        return m_visitor(other);
    }
    struct stat info {};
    if (::fstatat(m_levels[depth].fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return m_visitor(std::nullopt);
    const std::optional<ResourceValues> values = sizeValuesFrom(info);
    if (!m_visitor(values))
        return false;
    return !values->isDirectory || descend(depth, name);
}

// The contents of the subfolder being visited: walked here, or stood for by the exchange
// when another thread took them.
bool FolderWalk::visitFolder(size_t depth, const char *name)
{
    if (!m_exchange)
        return descend(depth, name);
    shareLater();
    Level &level = m_levels[depth];
    if (level.nextShared == level.shared.size() || level.shared[level.nextShared].offset != level.offset)
        return descend(depth, name);
    SharedSubtree *subtree = level.shared[level.nextShared++].subtree;
    const int fd = m_exchange->reclaim(subtree);
    return fd >= 0 ? walkOpened(depth, fd) : m_exchange->reached(subtree);
}

bool FolderWalk::descend(size_t depth, const char *name)
{
    const int fd = openOrRelease(m_levels[depth].fd, name, subfolderFlags, depth);
    if (fd < 0)
        return true; // a folder that cannot be read is left out
    return walkOpened(depth, fd);
}

// Walks the open subfolder `fd` of the level `depth`, taking the descriptor over.
bool FolderWalk::walkOpened(size_t depth, int fd)
{
    m_levels.emplace_back(fd);
    if (depth + 1 >= heldDepth)
        release(depth);
    const bool goOn = walk(depth + 1);
    if (goOn && m_levels[depth].fd < 0)
        reopen(depth);
    ::close(m_levels.back().fd);
    m_levels.pop_back();
    return goOn;
}

// Offers the exchange the subfolders that come after the entries being visited, shallowest
// first: those hold most of what is left. A level released for the time being offers none,
// and neither does the walk once descriptors run short.
void FolderWalk::shareLater()
{
    if (m_met < m_shareAfter)
        return;
    for (Level &level : m_levels) {
        if (!m_exchange->wantsSubtree())
            return;
        if (level.fd < 0)
            continue;
        const std::vector<char> &entries = *level.entries;
        size_t offset = std::max(level.shareFrom, level.offset + entryAt(entries, level.offset)->d_reclen);
        while (offset < entries.size() && m_exchange->wantsSubtree()) {
            const struct dirent64 *entry = entryAt(entries, offset);
            if (entry->d_type == DT_DIR && entry->d_name[0] != '.') {
                const int fd = ::openat(level.fd, entry->d_name, subfolderFlags);
                if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
                    level.shareFrom = offset;
                    return;
                }
                if (fd >= 0)
                    level.shared.push_back(Shared{offset, m_exchange->share(fd)});
            }
            offset += entry->d_reclen;
        }
        level.shareFrom = offset;
    }
}

// Opens an entry of the folder `parent`, which belongs to the level `depth`; out of
// descriptors, gives back those of the levels above it, shallowest first. -1 when the entry
// cannot be opened; throws when the walk has no descriptor left to give back.
int FolderWalk::openOrRelease(int parent, const char *name, int flags, size_t depth)
{
    for (;;) {
        const int fd = ::openat(parent, name, flags);
        if (fd >= 0 || (errno != EMFILE && errno != ENFILE))
            return fd;
        const int err = errno;
        size_t shallowest = 0;
        while (shallowest < depth && !release(shallowest))
            ++shallowest;
        if (shallowest == depth)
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
