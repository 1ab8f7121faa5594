#include "platform/FileManager.h"

#include "platform/SystemLog.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

// Every POSIX call of the file manager lives in this file, and every errno becomes a
// PlatformError in fileError().

namespace {

// Foundation's file error codes used by the system.
constexpr qint64 noSuchFileError = 4;
constexpr qint64 readUnknownError = 256;
constexpr qint64 readNoPermissionError = 257;
constexpr qint64 readNoSuchFileError = 260;
constexpr qint64 writeUnknownError = 512;
constexpr qint64 writeNoPermissionError = 513;
constexpr qint64 writeFileExistsError = 516;
constexpr qint64 writeOutOfSpaceError = 640;
constexpr qint64 writeVolumeReadOnlyError = 642;

qint64 cocoaCode(int err, FileAccess access)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return access == FileAccess::Read ? readNoSuchFileError : noSuchFileError;
    case EACCES:
    case EPERM:
        return access == FileAccess::Read ? readNoPermissionError : writeNoPermissionError;
    case EEXIST:
    case ENOTEMPTY:
        return writeFileExistsError;
    case ENOSPC:
    case EDQUOT:
        return writeOutOfSpaceError;
    case EROFS:
        return writeVolumeReadOnlyError;
    default:
        return access == FileAccess::Read ? readUnknownError : writeUnknownError;
    }
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QDateTime dateFrom(const struct timespec &ts)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000,
                                          Qt::UTC);
}

// Type and sizes of an entry; the date is left for resourceValues() to add.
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

// An entry whose listing told its type and nothing more.
ResourceValues typeOnly(bool isDirectory, bool isSymbolicLink)
{
    ResourceValues values;
    values.isDirectory = isDirectory;
    values.isSymbolicLink = isSymbolicLink;
    return values;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

private:
    int m_fd;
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
class FolderWalk {
public:
    FolderWalk(const FileManager::WalkVisitor &visitor, const QString &path)
        : m_visitor(visitor), m_path(path), m_chunk(std::make_unique<char[]>(chunkSize))
    {
    }
    ~FolderWalk();
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    // Visits everything below the open folder `fd`, which the walk takes over; false once
    // the visitor ended the walk.
    bool run(int fd);

private:
    static constexpr size_t chunkSize = 32 * 1024;
    static constexpr size_t heldDepth = 16;

    struct Level {
        int fd = -1; // -1 while released
        dev_t device = 0;
        ino_t inode = 0;
    };

    bool walk(size_t depth);
    std::vector<char> listing(int fd) const;
    bool visit(size_t depth, const char *name, unsigned char type);
    bool descend(size_t depth, const char *name);
    int openOrRelease(int parent, const char *name, int flags, size_t depth);
    bool release(size_t depth);
    void reopen(size_t depth);

    const FileManager::WalkVisitor &m_visitor;
    const QString &m_path;
    std::unique_ptr<char[]> m_chunk;
    std::vector<Level> m_levels; // the folders from the start down to the one being read
};

FolderWalk::~FolderWalk()
{
    for (const Level &level : m_levels) {
        if (level.fd >= 0)
            ::close(level.fd);
    }
}

bool FolderWalk::run(int fd)
{
    m_levels.push_back(Level{fd, 0, 0});
    return walk(0);
}

bool FolderWalk::walk(size_t depth)
{
    const std::vector<char> entries = listing(m_levels[depth].fd);
    for (size_t offset = 0; offset < entries.size();) {
        const auto *entry = reinterpret_cast<const struct dirent64 *>(entries.data() + offset);
        offset += entry->d_reclen;
        if (entry->d_name[0] == '.')
            continue; // hidden, and "." and ".."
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
        return m_visitor(folder) && descend(depth, name);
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

bool FolderWalk::descend(size_t depth, const char *name)
{
    const int fd = openOrRelease(m_levels[depth].fd, name,
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, depth);
    if (fd < 0)
        return true; // a folder that cannot be read is left out
    m_levels.push_back(Level{fd, 0, 0});
    if (depth + 1 >= heldDepth)
        release(depth);
    const bool goOn = walk(depth + 1);
    if (goOn && m_levels[depth].fd < 0)
        reopen(depth);
    ::close(m_levels.back().fd);
    m_levels.pop_back();
    return goOn;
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

// Whether a name decodes to a text that encodes back to the same bytes.
bool isUtf8(QByteArrayView name)
{
    if (std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; }))
        return true;
    return encoded(QFile::decodeName(name.toByteArray())) == name;
}

// The kind of a listed entry of the folder `fd`; a look at the entry when the listing
// leaves it open.
FolderListing::Kind kindOf(int fd, const struct dirent64 &entry)
{
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat info {};
        if (::fstatat(fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return FolderListing::Kind::Unknown;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
    switch (type) {
    case DT_DIR:
        return FolderListing::Kind::Folder;
    case DT_LNK:
        return FolderListing::Kind::SymbolicLink;
    default:
        return FolderListing::Kind::Other;
    }
}

// Reads to the end, or to `limit` bytes and one more; closes the descriptor.
QByteArray readAll(int fd, const QString &path, qsizetype limit)
{
    const Descriptor owner(fd);
    QByteArray data;
    char buffer[65536];
    while (data.size() <= limit) {
        const size_t wanted = size_t(std::min<qsizetype>(sizeof buffer, limit + 1 - data.size()));
        const ssize_t count = ::read(fd, buffer, wanted);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw fileError(errno, FileAccess::Read, QStringLiteral("read"), path);
        if (count == 0)
            break;
        data.append(buffer, count);
    }
    return data;
}

// Reads the `size` bytes the file held when it was opened, fewer when it ends sooner,
// without a read that finds its end; closes the descriptor.
QByteArray readSize(int fd, const QString &path, qsizetype size)
{
    const Descriptor owner(fd);
    QByteArray data(size, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < size) {
        const ssize_t count = ::read(fd, data.data() + filled, size_t(size - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw fileError(errno, FileAccess::Read, QStringLiteral("read"), path);
        if (count == 0)
            break;
        filled += count;
    }
    data.truncate(filled);
    return data;
}

bool isTemporaryNameOf(const QString &entry, const QString &prefix)
{
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i) {
        if (!entry[i].isLetterOrNumber() || entry[i].unicode() > 0x7f)
            return false;
    }
    return true;
}

bool isOlder(const struct timespec &time, const struct timespec &than)
{
    return time.tv_sec < than.tv_sec || (time.tv_sec == than.tv_sec && time.tv_nsec < than.tv_nsec);
}

// Removes the temporary file at `path` when it is a regular file older than `writeStart`
// and no live writer holds it: a writer keeps its temporary file locked until the rename,
// and the lock of a killed one is gone with the process.
void removeIfStale(const QByteArray &path, const struct timespec &writeStart)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    const Descriptor file(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !isOlder(opened.st_mtim, writeStart)
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return;
    // Only the file that was checked: the name may have been reused meanwhile.
    struct stat named {};
    if (::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlink(path.constData());
}

// The temporary files that killed writes of `target` left in its folder.
void removeStaleTemporaries(const QFileInfo &target, const struct timespec &writeStart)
{
    DIR *dir = ::opendir(encoded(target.path()).constData());
    if (!dir)
        return;
    const QString prefix = QStringLiteral(".") + target.fileName() + QStringLiteral(".");
    QList<QByteArray> stale;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (isTemporaryNameOf(QFile::decodeName(entry->d_name), prefix))
            stale.append(encoded(target.path() + QLatin1Char('/') + QFile::decodeName(entry->d_name)));
    }
    ::closedir(dir);
    for (const QByteArray &path : std::as_const(stale))
        removeIfStale(path, writeStart);
}

} // namespace

// "“name” couldn’t be <action>: <C library text>."
PlatformError fileError(int err, FileAccess access, const QString &action, const QString &path)
{
    const QString posixText = QString::fromLocal8Bit(std::strerror(err));
    auto underlying = std::make_shared<const PlatformError>(PlatformError::posixDomain, err, posixText);
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    const QString description =
        QStringLiteral("“%1” couldn’t be %2: %3.").arg(name, action, posixText);
    return PlatformError(PlatformError::cocoaDomain, cocoaCode(err, access), description,
                         std::move(underlying));
}

std::shared_ptr<FileManager> FileManager::defaultManager()
{
    static const std::shared_ptr<FileManager> instance = std::make_shared<FileManager>();
    return instance;
}

QString FileManager::homeDirectoryForCurrentUser() const
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QFile::decodeName(home));
    if (const struct passwd *entry = getpwuid(getuid()))
        return QDir::cleanPath(QFile::decodeName(entry->pw_dir));
    return QDir::rootPath();
}

bool FileManager::fileExists(const QString &path, bool *isDirectory) const
{
    struct stat info {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(info.st_mode);
    return true;
}

bool FileManager::isReadableFile(const QString &path) const
{
    return ::access(encoded(path).constData(), R_OK) == 0;
}

bool FileManager::isExecutableFile(const QString &path) const
{
    struct stat info {};
    const QByteArray name = encoded(path);
    return ::stat(name.constData(), &info) == 0 && !S_ISDIR(info.st_mode)
        && ::access(name.constData(), X_OK) == 0;
}

ResourceValues FileManager::resourceValues(const QString &path) const
{
    struct stat info {};
    if (::lstat(encoded(path).constData(), &info) != 0)
        throw fileError(errno, FileAccess::Read, QStringLiteral("read"), path);
    ResourceValues values = sizeValuesFrom(info);
    values.contentModificationDate = dateFrom(info.st_mtim);
    return values;
}

void FileManager::walkDirectory(const QString &path, const WalkVisitor &visitor) const
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(errno, FileAccess::Read, QStringLiteral("opened"), path);
    FolderWalk(visitor, path).run(fd);
}

QStringList FileManager::contentsOfDirectory(const QString &path, Listing listing) const
{
    FolderListing entries;
    FileManager::listDirectory(path, listing, entries);
    QStringList paths;
    paths.reserve(entries.size());
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (qsizetype i = 0; i < entries.size(); ++i)
        paths.append(prefix + entries.decodedName(i));
    return paths;
}

void FileManager::listDirectory(const QString &path, Listing listing, FolderListing &into) const
{
    into.clear();
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(errno, FileAccess::Read, QStringLiteral("opened"), path);
    const Descriptor owner(fd);
    alignas(struct dirent64) char chunk[32 * 1024];
    for (;;) {
        const ssize_t length = ::getdents64(fd, chunk, sizeof chunk);
        if (length == 0)
            return;
        if (length < 0)
            throw fileError(errno, FileAccess::Read, QStringLiteral("read"), path);
        for (ssize_t offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(chunk + offset);
            offset += entry->d_reclen;
            const QByteArrayView name(entry->d_name);
            if (name == "." || name == ".." || (listing == Listing::SkipHidden && name.startsWith('.')))
                continue;
            if (!isUtf8(name)) {
                // Decoded with replacement characters, the name would reach no entry.
                SystemLog::write(QStringLiteral("Skipped an entry of %1 whose name is not UTF-8: %2")
                                     .arg(path, QFile::decodeName(name.toByteArray())));
                continue;
            }
            into.append(name, kindOf(fd, *entry));
        }
    }
}

void FileManager::createDirectory(const QString &path, bool withIntermediateDirectories) const
{
    const QString clean = QDir::cleanPath(path);
    if (withIntermediateDirectories) {
        const QString parent = QFileInfo(clean).path();
        bool parentIsDirectory = false;
        if (parent != clean && !(fileExists(parent, &parentIsDirectory) && parentIsDirectory))
            createDirectory(parent, true);
    }
    if (::mkdir(encoded(clean).constData(), 0777) == 0)
        return;
    const int err = errno;
    bool isDirectory = false;
    if (err == EEXIST && withIntermediateDirectories && fileExists(clean, &isDirectory) && isDirectory)
        return;
    throw fileError(err, FileAccess::Write, QStringLiteral("created"), clean);
}

QByteArray FileManager::contentsOfFile(const QString &path) const
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(errno, FileAccess::Read, QStringLiteral("opened"), path);
    return readAll(fd, path, std::numeric_limits<qsizetype>::max() - 1);
}

QByteArray FileManager::contentsOfRegularFile(const QString &path, qsizetype maxSize) const
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(errno, FileAccess::Read, QStringLiteral("opened"), path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw fileError(EACCES, FileAccess::Read, QStringLiteral("opened"), path);
    }
    if (info.st_size > maxSize) {
        ::close(fd);
        throw fileError(EFBIG, FileAccess::Read, QStringLiteral("read"), path);
    }
    // A file that reports no size (as virtual files do) is read to its end.
    QByteArray data =
        info.st_size > 0 ? readSize(fd, path, qsizetype(info.st_size)) : readAll(fd, path, maxSize);
    if (data.size() > maxSize)
        throw fileError(EFBIG, FileAccess::Read, QStringLiteral("read"), path);
    return data;
}

void FileManager::openFileForReading(const QString &path) const
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(errno, FileAccess::Read, QStringLiteral("opened"), path);
    ::close(fd);
}

void FileManager::writeFileAtomically(const QString &path, const QByteArray &data) const
{
    const QFileInfo target(path);
    struct timespec writeStart {};
    ::clock_gettime(CLOCK_REALTIME, &writeStart);
    removeStaleTemporaries(target, writeStart);
    QByteArray temporary = encoded(target.path() + QStringLiteral("/.") + target.fileName()
                                   + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw fileError(errno, FileAccess::Write, QStringLiteral("saved"), path);
    // Held until the descriptor closes, so other writers of the target leave the file alone.
    ::flock(fd, LOCK_EX);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temporary.constData());
        return fileError(err, FileAccess::Write, QStringLiteral("saved"), path);
    };
    for (qsizetype offset = 0; offset < data.size();) {
        const ssize_t count = ::write(fd, data.constData() + offset, size_t(data.size() - offset));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw fail(errno);
        offset += count;
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0)
        throw fail(errno);
    // Renamed while still locked: an unlocked temporary file is a stale one.
    if (::rename(temporary.constData(), encoded(path).constData()) != 0)
        throw fail(errno);
    if (::close(fd) != 0)
        throw fileError(errno, FileAccess::Write, QStringLiteral("saved"), path);
}

void FileManager::moveItem(const QString &from, const QString &to) const
{
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(),
                    RENAME_NOREPLACE) != 0)
        throw fileError(errno, FileAccess::Other, QStringLiteral("moved"), from);
}

void FileManager::removeItem(const QString &path) const
{
    const QByteArray name = encoded(path);
    struct stat info {};
    const bool isFolder = ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    if ((isFolder ? ::rmdir(name.constData()) : ::unlink(name.constData())) != 0)
        throw fileError(errno, FileAccess::Other, QStringLiteral("removed"), path);
}

QString FileManager::trashItem(const QString &path) const
{
    return Trash(homeDirectoryForCurrentUser()).moveItem(path);
}
