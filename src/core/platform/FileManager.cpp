#include "platform/FileManager.h"

#include "platform/FolderWalk.h"
#include "platform/ParallelFolderWalk.h"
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

// Every POSIX call of the file manager lives in this file and in its folder walks
// (FolderWalk, ParallelFolderWalk), and every errno becomes a PlatformError in fileError()
// (FileError.cpp).

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QDateTime dateFrom(const struct timespec &ts)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000,
                                          Qt::UTC);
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

// One read of at most `wanted` bytes, again when interrupted; 0 at the end of the file.
size_t readSome(int fd, char *into, size_t wanted, const QString &path)
{
    for (;;) {
        const ssize_t count = ::read(fd, into, wanted);
        if (count >= 0)
            return size_t(count);
        if (errno != EINTR)
            throw fileError(errno, FileAccess::Read, QStringLiteral("read"), path);
    }
}

// Reads to the end, or to `limit` bytes and one more; closes the descriptor.
QByteArray readAll(int fd, const QString &path, qsizetype limit)
{
    const Descriptor owner(fd);
    QByteArray data;
    // A file's size, when it tells one, spares the copies of a growing buffer.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        data.reserve(qsizetype(std::min<off_t>(info.st_size, limit)) + 1);
    char buffer[65536];
    while (data.size() <= limit) {
        const size_t wanted = size_t(std::min<qsizetype>(sizeof buffer, limit + 1 - data.size()));
        const size_t count = readSome(fd, buffer, wanted, path);
        if (count == 0)
            break;
        data.append(buffer, qsizetype(count));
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
        const size_t count = readSome(fd, data.data() + filled, size_t(size - filled), path);
        if (count == 0)
            break;
        filled += qsizetype(count);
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
    ParallelFolderWalk(visitor, path).run(fd);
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
