/*
 * Guesses whether Full Disk Access is granted by trying to read protected locations under the home
 * folder through the shared file manager. status() walks the probe paths in order, skips any that
 * do not exist, and lists a folder or opens a file. The first read that succeeds ends the walk as
 * likely granted. Each failure is sorted by isPermissionError, which compares known Cocoa or POSIX
 * permission codes by domain and otherwise searches the description text. The home folder is fixed
 * when the checker is built.
 */
#include "permissions/FullDiskAccessChecker.h"

#include "platform/PlatformError.h"

#include <QDir>

#include <array>

namespace {

// Cocoa's read and write "no permission" codes, compared only when the error is in the Cocoa
// domain.
constexpr qint64 cocoaReadNoPermission = 257;
constexpr qint64 cocoaWriteNoPermission = 513;
// EPERM and EACCES, compared only in the POSIX domain.
constexpr qint64 posixOperationNotPermitted = 1;
constexpr qint64 posixPermissionDenied = 13;

// Relative to the home folder, in probing order.
constexpr std::array<const char *, 5> protectedProbePaths{
    "Library/Mail",
    "Library/Messages",
    "Library/Messages/chat.db",
    "Library/Safari",
    "Library/Safari/History.db",
};

bool mentionsPermission(const QString &description)
{
    return description.contains(QStringLiteral("permission"), Qt::CaseInsensitive);
}

bool isPermissionError(const PlatformError &error)
{
    if (error.domain() == PlatformError::cocoaDomain)
        return error.code() == cocoaReadNoPermission || error.code() == cocoaWriteNoPermission;
    if (error.domain() == PlatformError::posixDomain)
        return error.code() == posixPermissionDenied || error.code() == posixOperationNotPermitted;
    // Any other domain leaves only the English word in the localized text as a clue, so a
    // description in another language may not match.
    return mentionsPermission(error.localizedDescription());
}

} // namespace

FullDiskAccessChecker::FullDiskAccessChecker(std::shared_ptr<FileManager> fileManager,
                                             std::optional<QString> homeDirectory)
    : m_fileManager(std::move(fileManager))
    , m_homeDirectory(homeDirectory ? *homeDirectory : m_fileManager->homeDirectoryForCurrentUser())
{
}

FullDiskAccessStatus FullDiskAccessChecker::status()
{
    bool sawPermissionFailure = false;
    for (const char *relative : protectedProbePaths) {
        const QString path = QDir(m_homeDirectory).filePath(QString::fromLatin1(relative));
        bool isDirectory = false;
        // A missing location proves nothing either way, so it neither grants access nor counts as
        // refused.
        if (!m_fileManager->fileExists(path, &isDirectory))
            continue;
        try {
            if (isDirectory)
                m_fileManager->contentsOfDirectory(path, FileManager::Listing::SkipHidden);
            else
                m_fileManager->openFileForReading(path);
            // Only whether the read succeeded matters; the listing or opened file is not used.
            return FullDiskAccessStatus::likelyGranted;
        } catch (const PlatformError &error) {
            sawPermissionFailure = sawPermissionFailure || isPermissionError(error);
        } catch (const std::exception &error) {
            // Not a platform error object: only its text can tell.
            sawPermissionFailure = sawPermissionFailure || mentionsPermission(QString::fromUtf8(error.what()));
        }
    }
    // Example: Mail refuses with POSIX code 1 and no later location exists, so the result is
    // likelyDenied. If no location exists at all, the result is unknown.
    return sawPermissionFailure ? FullDiskAccessStatus::likelyDenied : FullDiskAccessStatus::unknown;
}
