#include "platform/Trash.h"

#include "platform/FileError.h"
#include "platform/UnicodeText.h"
#include "platform/UrlPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Foundation's code for an operation the volume does not support.
constexpr qint64 featureUnsupportedError = 3328;

PlatformError otherVolumeError(const QString &itemPath)
{
    auto underlying = std::make_shared<const PlatformError>(
        PlatformError::posixDomain, EXDEV, QString::fromLocal8Bit(std::strerror(EXDEV)));
    return PlatformError(PlatformError::cocoaDomain, featureUnsupportedError,
                         QStringLiteral("“%1” couldn’t be moved to the Trash because it is on "
                                        "another volume than the Trash.")
                             .arg(QFileInfo(itemPath).fileName()),
                         std::move(underlying));
}

qsizetype encodedSize(const QString &name)
{
    return QFile::encodeName(name).size();
}

// "Name.ext" for attempt 1, "Name N.ext" after it. The base name loses characters from its
// end until the name fits in `nameMax` bytes; the extension and the number are always kept
// whole.
QString candidateName(const QString &name, int attempt, qsizetype nameMax)
{
    if (attempt == 1)
        return name;
    const QString extension = UrlPath::pathExtension(name);
    QString base = extension.isEmpty() ? name : UrlPath::deletingPathExtension(name);
    const QString tail = QStringLiteral(" %1").arg(attempt) +
                         (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    while (base.size() > 1 && encodedSize(base + tail) > nameMax)
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    return base + tail;
}

// The longest name, in bytes, that the file system of `folder` takes.
qsizetype nameMaxOf(const QString &folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
}

using UrlPath::realPlace;

// The entry's folder with every link resolved, and its own name; none when the folder
// cannot be resolved. A path ending in "." or ".." is resolved whole.
std::optional<QString> entryPlace(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (slash < 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return realPlace(path);
    const std::optional<QString> folder = realPlace(slash == 0 ? QStringLiteral("/") : path.left(slash));
    if (!folder)
        return std::nullopt;
    return (folder->endsWith(QLatin1Char('/')) ? *folder : *folder + QLatin1Char('/')) + name;
}

} // namespace

Trash::Trash(const QString &homeFolder)
    : m_path(QDir::cleanPath(homeFolder) + QStringLiteral("/.Trash"))
{
}

bool Trash::holds(const QString &itemPath) const
{
    const std::optional<QString> item = realPlace(itemPath);
    const std::optional<QString> trash = item ? realPlace(m_path) : std::nullopt;
    return trash && UrlPath::isStrictlyInside(UnicodeText::canonical(*item), UnicodeText::canonical(*trash));
}

Trash::EntryPlace Trash::placeOfEntry(const QString &itemPath) const
{
    const std::optional<QString> entry = entryPlace(itemPath);
    const std::optional<QString> folder = entry ? realPlace(m_path) : std::nullopt;
    if (!folder)
        return EntryPlace::elsewhere;
    const QString place = UnicodeText::canonical(*entry);
    const QString trash = UnicodeText::canonical(*folder);
    const std::optional<QString> trashEntry = entryPlace(m_path);
    if (place == trash || (trashEntry && place == UnicodeText::canonical(*trashEntry)))
        return EntryPlace::theTrash;
    return UrlPath::isStrictlyInside(place, trash) ? EntryPlace::inside : EntryPlace::elsewhere;
}

bool Trash::mayName(const QString &entryName, const QString &itemName) const
{
    if (entryName == itemName)
        return true;
    // "<base> N[.ext]" with N from 2 on, written without leading zeros.
    const QString extension = UrlPath::pathExtension(itemName);
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    if (!entryName.endsWith(suffix))
        return false;
    const QString numbered = entryName.chopped(suffix.size());
    const qsizetype space = numbered.lastIndexOf(QLatin1Char(' '));
    const QString base = extension.isEmpty() ? itemName : UrlPath::deletingPathExtension(itemName);
    if (space < 1 || !base.startsWith(QStringView(numbered).left(space)))
        return false; // the base name is only ever shortened
    const QString digits = numbered.mid(space + 1);
    bool isNumber = false;
    const int attempt = digits.toInt(&isNumber);
    if (!isNumber || attempt < 2 || digits != QString::number(attempt))
        return false;
    return candidateName(itemName, attempt, nameMaxOf(m_path)) == entryName;
}

PlatformError Trash::folderError(int posixCode) const
{
    const PlatformError error = fileError(posixCode, FileAccess::Write, QStringLiteral("used"), m_path);
    return PlatformError(error.domain(), error.code(),
                         QStringLiteral("The Trash folder “%1” can’t be used: %2.")
                             .arg(m_path, error.underlyingError()->localizedDescription()),
                         std::make_shared<const PlatformError>(*error.underlyingError()));
}

void Trash::ensureExists() const
{
    const QByteArray path = QFile::encodeName(m_path);
    if (::mkdir(path.constData(), 0700) == 0)
        return;
    if (errno != EEXIST)
        throw folderError(errno);
    // Something is there: it must be a folder, or a link to one.
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        throw folderError(errno);
    if (!S_ISDIR(info.st_mode))
        throw folderError(ENOTDIR);
}

// A rename that found no folder to move into: the Trash folder may be what is missing.
void Trash::throwWhenTrashIsGone() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        throw folderError(errno);
    if (!S_ISDIR(info.st_mode))
        throw folderError(ENOTDIR);
}

QString Trash::moveItem(const QString &itemPath) const
{
    const QString source = movableSource(itemPath);
    ensureExists();
    return renameIntoTrash(source);
}

QString Trash::moveItemIntoCheckedTrash(const QString &itemPath) const
{
    return renameIntoTrash(movableSource(itemPath));
}

// The clean path of the item; throws when it names no item (relative, the root).
QString Trash::movableSource(const QString &itemPath)
{
    const QString source = QDir::cleanPath(itemPath);
    if (!QDir::isAbsolutePath(source) || QFileInfo(source).fileName().isEmpty())
        throw fileError(ENOENT, FileAccess::Other, QStringLiteral("moved to the Trash"), itemPath);
    return source;
}

QString Trash::renameIntoTrash(const QString &source) const
{
    const QString name = QFileInfo(source).fileName();
    const QByteArray from = QFile::encodeName(source);
    qsizetype nameMax = 0; // asked for once a numbered name is needed
    for (int attempt = 1;; ++attempt) {
        if (attempt == 2)
            nameMax = nameMaxOf(m_path);
        const QString target = m_path + QLatin1Char('/') + candidateName(name, attempt, nameMax);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(target).constData(),
                        RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        if (errno == EXDEV)
            throw otherVolumeError(source);
        const int renameError = errno;
        if (renameError == ENOENT || renameError == ENOTDIR)
            throwWhenTrashIsGone();
        throw fileError(renameError, FileAccess::Other, QStringLiteral("moved to the Trash"), source);
    }
}
