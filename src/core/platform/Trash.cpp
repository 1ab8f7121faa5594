#include "platform/Trash.h"

#include "platform/FileManager.h"
#include "platform/UrlPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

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

// "Name.ext" for attempt 1, "Name N.ext" after it.
QString candidateName(const QString &name, int attempt)
{
    if (attempt == 1)
        return name;
    const QString number = QStringLiteral(" %1").arg(attempt);
    const QString extension = UrlPath::pathExtension(name);
    if (extension.isEmpty())
        return name + number;
    return UrlPath::deletingPathExtension(name) + number + QLatin1Char('.') + extension;
}

} // namespace

Trash::Trash(const QString &homeFolder)
    : m_path(QDir::cleanPath(homeFolder) + QStringLiteral("/.Trash"))
{
}

void Trash::ensureExists() const
{
    if (::mkdir(QFile::encodeName(m_path).constData(), 0700) == 0 || errno == EEXIST)
        return;
    throw fileError(errno, FileAccess::Write, QStringLiteral("created"), m_path);
}

QString Trash::moveItem(const QString &itemPath) const
{
    const QString source = QDir::cleanPath(itemPath);
    const QString name = QFileInfo(source).fileName();
    if (!QDir::isAbsolutePath(source) || name.isEmpty())
        throw fileError(ENOENT, FileAccess::Other, QStringLiteral("moved to the Trash"), itemPath);
    ensureExists();
    const QByteArray from = QFile::encodeName(source);
    for (int attempt = 1;; ++attempt) {
        const QString target = m_path + QLatin1Char('/') + candidateName(name, attempt);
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
