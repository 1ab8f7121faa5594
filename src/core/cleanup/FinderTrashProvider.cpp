#include "cleanup/FinderTrashProvider.h"

#include "cleanup/InferredTrashLocation.h"
#include "platform/AppleScript.h"
#include "platform/Trash.h"
#include "platform/UrlPath.h"

#include <QDir>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

constexpr qint64 scriptNotCreatedError = 1;
constexpr qint64 scriptFailedError = 2;

// Backslashes are doubled before quotes are escaped, so an escaping backslash is never doubled.
QString posixFileLiteral(const QUrl &url)
{
    QString path = url.toLocalFile();
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    path.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("POSIX file \"") + path + QLatin1Char('"');
}

// The names of the Trash's entries (none while there is no Trash folder); no set when it
// cannot be listed.
std::optional<QSet<QString>> entryNames(const FileManager &fileManager, const Trash &trash)
{
    if (!fileManager.fileExists(trash.path()))
        return QSet<QString>();
    try {
        QSet<QString> names;
        for (const QString &path : fileManager.contentsOfDirectory(trash.path(), FileManager::Listing::IncludeHidden))
            names.insert(UrlPath::lastPathComponent(path));
        return names;
    } catch (const PlatformError &) {
        return std::nullopt;
    }
}

QString itemName(const QUrl &url)
{
    return UrlPath::lastPathComponent(QDir::cleanPath(url.toLocalFile()));
}

// Each gone item's place: the one entry that appeared in the Trash under a name the Trash
// may have given it, unless another gone item may have been given that name too. An entry
// that was there before is never the item, and a name alone cannot tell two same-named
// items apart; such an item has an entry without location.
BatchTrashProviding::Moves placesInTrash(const Trash &trash, const QList<QUrl> &gone, const QSet<QString> &appeared)
{
    BatchTrashProviding::Moves moves;
    for (const QUrl &url : gone) {
        QStringList named;
        for (const QString &entry : appeared) {
            if (trash.mayName(entry, itemName(url)))
                named.append(entry);
        }
        const bool shared = named.size() == 1 && std::any_of(gone.begin(), gone.end(), [&](const QUrl &other) {
            return other != url && trash.mayName(named.first(), itemName(other));
        });
        std::optional<QUrl> place;
        if (named.size() == 1 && !shared) {
            const QString path = trash.path() + QLatin1Char('/') + named.first();
            place = url.path().endsWith(QLatin1Char('/')) ? UrlPath::folderURL(path) : QUrl::fromLocalFile(path);
        }
        moves.insert(url, place);
    }
    return moves;
}

} // namespace

FinderTrashProvider::FinderTrashProvider(std::shared_ptr<FileManager> fileManager,
                                         qint64 timeoutSeconds)
    : m_fileManager(std::move(fileManager)), m_timeoutSeconds(timeoutSeconds)
{
}

QString FinderTrashProvider::scriptSource(const QList<QUrl> &urls, qint64 timeoutSeconds)
{
    QStringList items;
    for (const QUrl &url : urls)
        items.append(posixFileLiteral(url));
    const QStringList lines{
        QStringLiteral("with timeout of %1 seconds").arg(timeoutSeconds),
        QStringLiteral("    tell application \"Finder\""),
        QStringLiteral("        delete {") + items.join(QStringLiteral(", ")) + QLatin1Char('}'),
        QStringLiteral("    end tell"),
        QStringLiteral("end timeout"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString FinderTrashProvider::finderErrorMessage(const QVariantMap &errorInfo)
{
    const QVariant message = errorInfo.value(AppleScript::errorMessageKey);
    if (message.typeId() == QMetaType::QString && !message.toString().isEmpty())
        return message.toString();
    return QStringLiteral("Finder could not move the item to Trash.");
}

BatchTrashProviding::Moves FinderTrashProvider::moveToTrash(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return {};
    const Trash trash(m_fileManager->homeDirectoryForCurrentUser());
    const std::optional<QSet<QString>> namesBefore = entryNames(*m_fileManager, trash);
    const std::optional<AppleScript> script = AppleScript::compile(scriptSource(urls, m_timeoutSeconds));
    if (!script)
        throw PlatformError(errorDomain, scriptNotCreatedError,
                            QStringLiteral("Could not create Finder Trash request."));
    const std::optional<QVariantMap> errorInfo = script->execute();
    if (errorInfo && !errorInfo->isEmpty())
        throw PlatformError(errorDomain, scriptFailedError, finderErrorMessage(*errorInfo));

    QList<QUrl> gone;
    for (const QUrl &url : urls) {
        if (!m_fileManager->fileExists(url.toLocalFile()))
            gone.append(url);
    }
    const std::optional<QSet<QString>> namesAfter = namesBefore ? entryNames(*m_fileManager, trash) : std::nullopt;
    if (!namesAfter) {
        Moves moves;
        for (const QUrl &url : std::as_const(gone))
            moves.insert(url, inferredTrashLocation(*m_fileManager, url));
        return moves;
    }
    return placesInTrash(trash, gone, *namesAfter - *namesBefore);
}
