/*
 * Guesses an item's Trash location from its name alone, checking only that something by that name
 * is in the home .Trash.
 */
#include "cleanup/InferredTrashLocation.h"

#include "platform/UrlPath.h"

#include <QDir>

std::optional<QUrl> inferredTrashLocation(const FileManager &fileManager, const QUrl &url)
{
    // cleanPath drops a trailing slash, so "/Apps/Foo.app/" gives the name "Foo.app" rather than
    // an empty one.
    const QString name = UrlPath::lastPathComponent(QDir::cleanPath(url.toLocalFile()));
    QString path = QDir::cleanPath(fileManager.homeDirectoryForCurrentUser()) + QStringLiteral("/.Trash/") + name;
    if (!fileManager.fileExists(path))
        return std::nullopt;
    if (url.path().endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QUrl::fromLocalFile(path);
}
