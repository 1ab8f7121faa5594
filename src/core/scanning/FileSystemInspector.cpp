/*
 * Measures files and folders through a shared FileManager. File sizes come from resource values.
 * Folder sizes come from a directory walk fed into a FileTally, which bounds the count and polls
 * the cancellation predicate. Platform errors are caught at each read and turned into 0, no date
 * or an empty listing. metadata() measures and then dates. shallowMetadata() gives the same shape
 * without walking.
 */
#include "scanning/FileSystemInspector.h"

#include "platform/CancellationError.h"
#include "platform/FileManager.h"
#include "platform/FileTally.h"
#include "platform/SystemLog.h"

#include <cerrno>

namespace {

// What an existing folder counts when its walk adds up to nothing or cannot start.
constexpr qint64 folderFloor = 4096;

// The cancellation predicate is asked whenever this many more regular files were added.
constexpr qint64 filesPerPoll = 128;

// True when the platform error wraps POSIX EMFILE (the process is out of file descriptors) or
// ENFILE (the system file table is full).
bool isOutOfDescriptors(const PlatformError &error)
{
    const PlatformError *posix = error.underlyingError();
    return posix && (posix->code() == EMFILE || posix->code() == ENFILE);
}

} // namespace

FileSystemInspector::FileSystemInspector(std::shared_ptr<FileManager> fileManager)
    : m_fileManager(std::move(fileManager))
{
}

qint64 FileSystemInspector::allocatedSize(const QUrl &url, const SizeCalculationOptions &options,
                                          const std::function<bool()> &isCancelled) const
{
    // The poll comes before any file-system access, so a scan that is already cancelled does no
    // I/O for this item.
    if (isCancelled())
        throw CancellationError();
    const QString path = url.toLocalFile();
    bool isDirectory = false;
    if (!m_fileManager->fileExists(path, &isDirectory))
        return 0;
    if (!isDirectory)
        return fileSize(path);

    // The folder's own entry is sized by the same resource-value rule as a file.
    const qint64 ownEntry = fileSize(path);
    // The tally is given the file bound, the poll interval, the resourceSize rule for each entry
    // and the caller's predicate.
    FileTally tally(options.maxFileCount, filesPerPoll, resourceSize, isCancelled);
    try {
        m_fileManager->walkDirectory(path, WalkVisitor(tally));
    } catch (const PlatformError &error) {
        // A folder that cannot be opened counts its own entry. A walk that broke off (out of
        // descriptors, say) is logged, so its smaller total is not taken silently for the whole.
        if (tally.entries() > 0 || isOutOfDescriptors(error))
            SystemLog::write(QStringLiteral("The size of %1 is incomplete: %2")
                                 .arg(path, error.localizedDescription()));
    }
    // This check runs after the walk finishes or breaks off, so a walk stopped by the predicate
    // raises instead of returning a partial total.
    if (tally.cancelled())
        throw CancellationError();
    const qint64 total = ownEntry + tally.bytes();
    // For an empty folder whose entry reads 0 bytes, the total is 0 + 0, so 4096 is returned. An
    // entry of 0 plus one 8192-byte file returns 8192.
    return total > 0 ? total : folderFloor;
}

qint64 FileSystemInspector::allocatedSize(const QUrl &url) const
{
    try {
        // The predicate never cancels, and any standard exception that escapes becomes a size of
        // 0.
        return allocatedSize(url, SizeCalculationOptions::full, [] { return false; });
    } catch (const std::exception &) {
        return 0;
    }
}

FileSystemMetadata FileSystemInspector::metadata(const QUrl &url,
                                                 const SizeCalculationOptions &options,
                                                 const std::function<bool()> &isCancelled) const
{
    // The size comes first, so a cancellation throws before the date is read.
    const qint64 size = allocatedSize(url, options, isCancelled);
    return FileSystemMetadata(size, lastModified(url));
}

FileSystemMetadata FileSystemInspector::shallowMetadata(const QUrl &url) const
{
    const QString path = url.toLocalFile();
    bool isDirectory = false;
    if (!m_fileManager->fileExists(path, &isDirectory))
        return FileSystemMetadata(0, std::nullopt);
    // A folder counts the floor without being listed or walked.
    const qint64 size = isDirectory ? folderFloor : fileSize(path);
    return FileSystemMetadata(size, lastModified(url));
}

std::optional<QDateTime> FileSystemInspector::lastModified(const QUrl &url) const
{
    try {
        // A failed read gives no date, and so does an absent modification date in the values.
        return m_fileManager->resourceValues(url.toLocalFile()).contentModificationDate;
    } catch (const PlatformError &) {
        return std::nullopt;
    }
}

QList<QUrl> FileSystemInspector::childURLs(const QUrl &folder) const
{
    QStringList paths;
    try {
        paths = m_fileManager->contentsOfDirectory(folder.toLocalFile(),
                                                   FileManager::Listing::SkipHidden);
    } catch (const PlatformError &) {
        // A folder that cannot be listed looks the same as an empty one to callers.
        return {};
    }
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

qint64 FileSystemInspector::fileSize(const QString &path) const
{
    try {
        return resourceSize(m_fileManager->resourceValues(path));
    } catch (const PlatformError &) {
        return 0;
    }
}

// The first positive of total allocated size, allocated size and logical size.
qint64 FileSystemInspector::resourceSize(const ResourceValues &values)
{
    // A zero or absent value falls through to the next source. For example, with no total size, an
    // allocated size of 0 and a logical size of 10, the result is 10.
    for (const std::optional<qint64> &size :
         {values.totalAllocatedSize, values.allocatedSize, values.fileSize}) {
        if (size && *size > 0)
            return *size;
    }
    return 0;
}
