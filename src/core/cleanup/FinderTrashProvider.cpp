#include "cleanup/FinderTrashProvider.h"

#include "cleanup/InferredTrashLocation.h"
#include "platform/AppleScript.h"

#include <QStringList>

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
    const std::optional<AppleScript> script = AppleScript::compile(scriptSource(urls, m_timeoutSeconds));
    if (!script)
        throw PlatformError(errorDomain, scriptNotCreatedError,
                            QStringLiteral("Could not create Finder Trash request."));
    const std::optional<QVariantMap> errorInfo = script->execute();
    if (errorInfo && !errorInfo->isEmpty())
        throw PlatformError(errorDomain, scriptFailedError, finderErrorMessage(*errorInfo));

    Moves moves;
    for (const QUrl &url : urls) {
        if (!m_fileManager->fileExists(url.toLocalFile()))
            moves.insert(url, inferredTrashLocation(*m_fileManager, url));
    }
    return moves;
}
