#include "platform/FileManager.h"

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
class FolderWalk {
public:
    explicit FolderWalk(const FileManager::WalkVisitor &visitor) : m_visitor(visitor) {}

    // Visits the entries of the open folder `fd`; false once the visitor ended the walk.
    bool walk(int fd, size_t depth);

private:
    static constexpr size_t bufferSize = 32 * 1024;

    bool visit(int parent, const char *name, unsigned char type, size_t depth);
    bool descend(int parent, const char *name, size_t depth);

    const FileManager::WalkVisitor &m_visitor;
    std::vector<std::unique_ptr<char[]>> m_buffers; // one listing buffer per depth
};

bool FolderWalk::walk(int fd, size_t depth)
{
    if (m_buffers.size() <= depth)
        m_buffers.push_back(std::make_unique<char[]>(bufferSize));
    char *buffer = m_buffers[depth].get();
    for (;;) {
        const ssize_t length = ::getdents64(fd, buffer, bufferSize);
        if (length <= 0)
            return true; // the end, or a folder that stopped reading: the walk goes on
        for (ssize_t offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] == '.')
                continue; // hidden, and "." and ".."
            if (!visit(fd, entry->d_name, entry->d_type, depth))
                return false;
        }
    }
}

bool FolderWalk::visit(int parent, const char *name, unsigned char type, size_t depth)
{
    static const std::optional<ResourceValues> folder = typeOnly(true, false);
    static const std::optional<ResourceValues> link = typeOnly(false, true);
    static const std::optional<ResourceValues> other = typeOnly(false, false);
    switch (type) {
    case DT_DIR:
        return m_visitor(folder) && descend(parent, name, depth);
    case DT_LNK:
        return m_visitor(link);
    case DT_REG:
    case DT_UNKNOWN:
        break;
    default:
        return m_visitor(other);
    }
    struct stat info {};
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return m_visitor(std::nullopt);
    const std::optional<ResourceValues> values = sizeValuesFrom(info);
    if (!m_visitor(values))
        return false;
    return !values->isDirectory || descend(parent, name, depth);
}

bool FolderWalk::descend(int parent, const char *name, size_t depth)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true; // a folder that cannot be read is left out
    const Descriptor folder(fd);
    return walk(fd, depth + 1);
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

bool isHiddenName(const QString &fileName)
{
    return fileName.startsWith(QLatin1Char('.'));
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
    const Descriptor folder(fd);
    FolderWalk(visitor).walk(fd, 0);
}

QStringList FileManager::contentsOfDirectory(const QString &path, Listing listing) const
{
    DIR *dir = ::opendir(encoded(path).constData());
    if (!dir)
        throw fileError(errno, FileAccess::Read, QStringLiteral("opened"), path);
    QStringList entries;
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    errno = 0;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (listing == Listing::SkipHidden && isHiddenName(name))
            continue;
        entries.append(prefix + name);
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0)
        throw fileError(readError, FileAccess::Read, QStringLiteral("read"), path);
    return entries;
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
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int err = errno;
            ::close(fd);
            throw fileError(err, FileAccess::Read, QStringLiteral("read"), path);
        }
        if (count == 0)
            break;
        data.append(buffer, count);
    }
    ::close(fd);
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
