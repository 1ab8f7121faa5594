/*
 * Persists the single pending Smart Delete event and a last-seen marker as two JSON files, located
 * at construction from explicit URLs or the support folder. savePendingEventIfNew checks both
 * files for a repeat of the same bundle, then writes the event and then the marker.
 * loadPendingEvent remembers the id it returned, so clearPendingEvent removes the file only while
 * it still holds that event. Failures to read either file turn into absence, while write and
 * remove failures propagate.
 */
#include "smartdelete/SmartDeleteEventStore.h"

#include "model/FileCandidate.h"
#include "platform/FileManager.h"
#include "store/JsonCoding.h"
#include "store/JsonDates.h"
#include "store/JsonObjectReader.h"

#include <QDir>

namespace {

// Repeat window in milliseconds: a second sighting of the same path closer than this counts as the
// same arrival.
constexpr qint64 duplicateWindowMSecs = 2000;

QString supportFolder(const FileManager &fileManager, const std::optional<QUrl> &supportDirectory)
{
    return supportDirectory ? FileCandidate::standardizedPath(*supportDirectory)
                            : JsonFile::supportFolder(fileManager);
}

// The given file, else the named file in the support folder.
QUrl fileURL(const std::optional<QUrl> &given, const QString &supportFolder, const QString &name)
{
    return given ? *given : QUrl::fromLocalFile(QDir(supportFolder).filePath(name));
}

QJsonObject encode(const SmartDeleteEvent &event)
{
    QJsonObject object{{QStringLiteral("id"), JsonCoding::uuidText(event.id())},
                       {QStringLiteral("appURL"), JsonCoding::urlText(event.appURL())},
                       {QStringLiteral("displayName"), event.displayName()},
                       {QStringLiteral("detectedAt"), JsonDates::format(event.detectedAt())}};
    // An absent identifier leaves no key at all, and decodeEvent reads the key back through
    // optionalString.
    if (event.bundleIdentifier())
        object.insert(QStringLiteral("bundleIdentifier"), *event.bundleIdentifier());
    return object;
}

SmartDeleteEvent decodeEvent(const JsonObjectReader &r)
{
    // withStoredFields keeps the stored display name and identifier as they are, so decoding never
    // reopens the bundle to fill a missing identifier.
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
    : m_fileManager(std::move(fileManager)),
      m_pendingEventURL(fileURL(pendingEventURL, supportFolder(*m_fileManager, supportDirectory),
                                QStringLiteral("smart-delete-event.json"))),
      m_lastSeenURL(fileURL(lastSeenURL, supportFolder(*m_fileManager, supportDirectory),
                            QStringLiteral("smart-delete-last-seen.json"))),
      m_pendingEventFile(m_fileManager, m_pendingEventURL.toLocalFile()),
      m_lastSeenFile(m_fileManager, m_lastSeenURL.toLocalFile())
{
}

std::optional<SmartDeleteEvent> SmartDeleteEventStore::loadPendingEvent()
{
    const std::lock_guard guard(m_lock);
    std::optional<SmartDeleteEvent> event = readPendingEvent();
    // A failed read resets the remembered id, so the next clear removes whatever file is there.
    m_loadedEventId = event ? std::optional(event->id()) : std::nullopt;
    return event;
}

bool SmartDeleteEventStore::savePendingEventIfNew(const SmartDeleteEvent &event)
{
    const std::lock_guard guard(m_lock);
    const QString appPath = FileCandidate::standardizedPath(event.appURL());

    // A bundle recorded less than 2 seconds before, or later (an older event), is the same
    // arrival seen again. One seen after that left the Trash and was trashed anew: its event
    // replaces the pending one of its earlier arrival, with the new time.
    const auto isDuplicate = [&](const QString &recordedPath, const QDateTime &recordedAt) {
        // msecsTo is negative when the recorded time is later, so an older event for the same path
        // always counts as a repeat. For example, with a recorded time of 10.000 s, an event at
        // 11.500 s gives 1500 < 2000 (repeat), while one at 12.000 s gives 2000 (new).
        return recordedPath == appPath && recordedAt.msecsTo(event.detectedAt()) < duplicateWindowMSecs;
    };
    if (const std::optional<SmartDeleteEvent> pending = readPendingEvent();
        pending && isDuplicate(FileCandidate::standardizedPath(pending->appURL()), pending->detectedAt()))
        return false;
    // The last-seen file outlives clearPendingEvent, so this catches a repeat even after the main
    // program has consumed and removed the pending event.
    if (const std::optional<LastSeenEvent> lastSeen = readLastSeen();
        lastSeen && isDuplicate(lastSeen->appPath, lastSeen->detectedAt))
        return false;

    // The event is written before the marker. If the second write throws, the event is saved but
    // the marker still names the earlier arrival.
    m_pendingEventFile.write(encode(event));
    m_lastSeenFile.write(QJsonObject{{QStringLiteral("appPath"), appPath},
                                     {QStringLiteral("detectedAt"), JsonDates::format(event.detectedAt())}});
    return true;
}

void SmartDeleteEventStore::clearPendingEvent()
{
    const std::lock_guard guard(m_lock);
    // The exchange clears the remembered id even on the early returns below, so each load guards
    // at most one clear.
    const std::optional<QUuid> loaded = std::exchange(m_loadedEventId, std::nullopt);
    if (!m_pendingEventFile.exists())
        return;
    if (loaded) {
        const std::optional<SmartDeleteEvent> pending = readPendingEvent();
        // A pending file that no longer decodes, or now holds another event, is left for the next
        // read.
        if (!pending || pending->id() != *loaded)
            return;
    }
    m_fileManager->removeItem(m_pendingEventFile.path());
}

std::optional<SmartDeleteEvent> SmartDeleteEventStore::readPendingEvent() const
{
    try {
        // Read and decode errors caught as PlatformError become absence; the empty context string
        // is passed to the reader as given.
        return decodeEvent(JsonObjectReader(m_pendingEventFile.read(), QString()));
    } catch (const PlatformError &) {
        return std::nullopt;
    }
}

std::optional<SmartDeleteEventStore::LastSeenEvent> SmartDeleteEventStore::readLastSeen() const
{
    try {
        const JsonObjectReader r(m_lastSeenFile.read(), QString());
        return LastSeenEvent{r.string(QStringLiteral("appPath")), r.date(QStringLiteral("detectedAt"))};
    } catch (const PlatformError &) {
        return std::nullopt;
    }
}
