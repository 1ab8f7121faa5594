/*
 * Builds the PlatformError the file manager throws: a Cocoa-domain code chosen from the POSIX
 * number and the access side, a readable description, and the POSIX error kept as its underlying
 * error.
 */
#include "platform/FileError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>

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

// Other access gets the write codes; EEXIST, ENOTEMPTY, ENOSPC, EDQUOT and EROFS map the same way
// for every side. For example, ENOENT on Read gives 260, and on Write gives 4.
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

} // namespace

// "“name” couldn’t be <action>: <C library text>."
PlatformError fileError(int err, FileAccess access, const QString &action, const QString &path)
{
    // The strerror text depends on the C library and locale, and it appears in both the
    // description and the underlying error.
    const QString posixText = QString::fromLocal8Bit(std::strerror(err));
    auto underlying = std::make_shared<const PlatformError>(PlatformError::posixDomain, err, posixText);
    // A path with no file name, such as "/tmp/" or "", is shown whole.
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    const QString description =
        QStringLiteral("“%1” couldn’t be %2: %3.").arg(name, action, posixText);
    return PlatformError(PlatformError::cocoaDomain, cocoaCode(err, access), description,
                         std::move(underlying));
}
