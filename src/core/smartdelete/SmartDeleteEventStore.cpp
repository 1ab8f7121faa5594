#include "smartdelete/SmartDeleteEventStore.h"

#include "model/FileCandidate.h"
#include "platform/FileManager.h"
#include "store/JsonCoding.h"
#include "store/JsonDates.h"
#include "store/JsonObjectReader.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr qint64 duplicateWindowMSecs = 2000;

QUrl fileIn(const QUrl &folder, const QString &name)
{
    return QUrl::fromLocalFile(QDir(FileCandidate::standardizedPath(folder)).filePath(name));
}

QUrl defaultSupportDirectory(const FileManager &fileManager)
{
    return QUrl::fromLocalFile(fileManager.homeDirectoryForCurrentUser()
                               + QStringLiteral("/Library/Application Support/Korvane/"));
}

QJsonObject encode(const SmartDeleteEvent &event)
{
    QJsonObject object{{QStringLiteral("id"), JsonCoding::uuidText(event.id())},
                       {QStringLiteral("appURL"), JsonCoding::urlText(event.appURL())},
                       {QStringLiteral("displayName"), event.displayName()},
                       {QStringLiteral("detectedAt"), JsonDates::format(event.detectedAt())}};
    if (event.bundleIdentifier())
        object.insert(QStringLiteral("bundleIdentifier"), *event.bundleIdentifier());
    return object;
}

SmartDeleteEvent decodeEvent(const JsonObjectReader &r)
{
    return SmartDeleteEvent::withStoredFields(r.uuid(QStringLiteral("id")), r.url(QStringLiteral("appURL")),
                                              r.string(QStringLiteral("displayName")),
                                              r.optionalString(QStringLiteral("bundleIdentifier")),
                                              r.date(QStringLiteral("detectedAt")));
}

} // namespace

SmartDeleteEventStore::SmartDeleteEventStore(std::shared_ptr<FileManager> fileManager,
                                             std::optional<QUrl> supportDirectory,
                                             std::optional<QUrl> pendingEventURL,
                                             std::optional<QUrl> lastSeenURL)
    : m_fileManager(std::move(fileManager))
{
    const QUrl support = supportDirectory ? *supportDirectory : defaultSupportDirectory(*m_fileManager);
    m_pendingEventURL = pendingEventURL ? *pendingEventURL
                                        : fileIn(support, QStringLiteral("smart-delete-event.json"));
    m_lastSeenURL = lastSeenURL ? *lastSeenURL
                                : fileIn(support, QStringLiteral("smart-delete-last-seen.json"));
}

std::optional<SmartDeleteEvent> SmartDeleteEventStore::loadPendingEvent()
{
    const std::lock_guard guard(m_lock);
    std::optional<SmartDeleteEvent> event = readPendingEvent();
    m_loadedEventId = event ? std::optional(event->id()) : std::nullopt;
    return event;
}

bool SmartDeleteEventStore::savePendingEventIfNew(const SmartDeleteEvent &event)
{
    const std::lock_guard guard(m_lock);
    const QString appPath = FileCandidate::standardizedPath(event.appURL());

    if (const std::optional<SmartDeleteEvent> pending = readPendingEvent();
        pending && FileCandidate::standardizedPath(pending->appURL()) == appPath)
        return false;
    // An event older than the last one recorded for the bundle is a duplicate as well.
    if (const std::optional<LastSeenEvent> lastSeen = readLastSeen();
        lastSeen && lastSeen->appPath == appPath
        && lastSeen->detectedAt.msecsTo(event.detectedAt()) < duplicateWindowMSecs)
        return false;

    writeFile(m_pendingEventURL, JsonCoding::document(encode(event)));
    const QJsonObject lastSeen{{QStringLiteral("appPath"), appPath},
                               {QStringLiteral("detectedAt"), JsonDates::format(event.detectedAt())}};
    writeFile(m_lastSeenURL, JsonCoding::document(lastSeen));
    return true;
}

void SmartDeleteEventStore::clearPendingEvent()
{
    const std::lock_guard guard(m_lock);
    const std::optional<QUuid> loaded = std::exchange(m_loadedEventId, std::nullopt);
    const QString path = m_pendingEventURL.toLocalFile();
    if (!m_fileManager->fileExists(path))
        return;
    if (loaded) {
        const std::optional<SmartDeleteEvent> pending = readPendingEvent();
        if (!pending || pending->id() != *loaded)
            return;
    }
    m_fileManager->removeItem(path);
}

std::optional<SmartDeleteEvent> SmartDeleteEventStore::readPendingEvent() const
{
    try {
        const QByteArray data = m_fileManager->contentsOfFile(m_pendingEventURL.toLocalFile());
        return decodeEvent(JsonObjectReader(JsonCoding::parse(data), QString()));
    } catch (const PlatformError &) {
        return std::nullopt;
    }
}

std::optional<SmartDeleteEventStore::LastSeenEvent> SmartDeleteEventStore::readLastSeen() const
{
    try {
        const QByteArray data = m_fileManager->contentsOfFile(m_lastSeenURL.toLocalFile());
        const JsonObjectReader r(JsonCoding::parse(data), QString());
        return LastSeenEvent{r.string(QStringLiteral("appPath")), r.date(QStringLiteral("detectedAt"))};
    } catch (const PlatformError &) {
        return std::nullopt;
    }
}

void SmartDeleteEventStore::writeFile(const QUrl &url, const QByteArray &data) const
{
    const QString path = url.toLocalFile();
    m_fileManager->createDirectory(QFileInfo(path).path(), true);
    m_fileManager->writeFileAtomically(path, data);
}
