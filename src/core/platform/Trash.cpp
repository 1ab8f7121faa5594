#include "platform/Trash.h"

#include "platform/FileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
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

// "Name.ext" for attempt 1, "Name N.ext" after it; a leading dot is no extension. The base
// name loses characters from its end until the name fits in `nameMax` bytes; the extension
// and the number are always kept whole.
QString candidateName(const QString &name, int attempt, qsizetype nameMax)
{
    if (attempt == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot <= 0 ? name : name.left(dot);
    const QString tail = QStringLiteral(" %1").arg(attempt) + (dot <= 0 ? QString() : name.mid(dot));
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

} // namespace

Trash::Trash(const QString &homeFolder)
    : m_path(QDir::cleanPath(homeFolder) + QStringLiteral("/.Trash"))
{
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

QString Trash::moveItem(const QString &itemPath) const
{
    const QString source = QDir::cleanPath(itemPath);
    const QString name = QFileInfo(source).fileName();
    if (!QDir::isAbsolutePath(source) || name.isEmpty())
        throw fileError(ENOENT, FileAccess::Other, QStringLiteral("moved to the Trash"), itemPath);
    ensureExists();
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
        throw fileError(errno, FileAccess::Other, QStringLiteral("moved to the Trash"), source);
    }
}
