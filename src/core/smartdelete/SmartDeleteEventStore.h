#pragma once

#include "smartdelete/SmartDeleteEvent.h"
#include "store/JsonFile.h"

#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

// The hand-over of Smart Delete events between the helper program (the only writer) and
// the main program (the only reader). "smart-delete-event.json" holds at most one pending
// event; "smart-delete-last-seen.json" remembers the bundle last recorded and when, so that
// one bundle is not recorded twice within 2 seconds. Each program has its own store over the
// same files: files are replaced whole, and nothing else coordinates the two. Every
// operation holds the store's lock for its whole body.
class SmartDeleteEventStore {
public:
    // The support folder defaults to "Library/Application Support/Korvane" in the file
    // manager's home folder, the two files to their names inside it.
    explicit SmartDeleteEventStore(std::shared_ptr<FileManager> fileManager,
                                   std::optional<QUrl> supportDirectory = std::nullopt,
                                   std::optional<QUrl> pendingEventURL = std::nullopt,
                                   std::optional<QUrl> lastSeenURL = std::nullopt);

    const QUrl &pendingEventURL() const { return m_pendingEventURL; }
    const QUrl &lastSeenURL() const { return m_lastSeenURL; }

    // The pending event; nothing when the file is missing, unreadable or does not decode.
    // Never fails and leaves the file in place.
    std::optional<SmartDeleteEvent> loadPendingEvent();

    // Records the event as the pending one, replacing the event pending there. False,
    // writing nothing, when the pending event or the last recorded one names the same
    // bundle (by standardized path) less than 2 seconds before the event's time, or after
    // it. Throws PlatformError when a folder or file cannot be written.
    bool savePendingEventIfNew(const SmartDeleteEvent &event);

    // Deletes the pending-event file; a missing file is no error, a failed removal throws.
    // After loadPendingEvent() returned an event, the file is removed only while it still
    // holds that event: one written since then is kept for the next read.
    void clearPendingEvent();

private:
    struct LastSeenEvent {
        QString appPath;
        QDateTime detectedAt;
    };

    std::optional<SmartDeleteEvent> readPendingEvent() const;
    std::optional<LastSeenEvent> readLastSeen() const;

    std::shared_ptr<FileManager> m_fileManager;
    QUrl m_pendingEventURL;
    QUrl m_lastSeenURL;
    JsonFile m_pendingEventFile;
    JsonFile m_lastSeenFile;
    std::mutex m_lock;
    std::optional<QUuid> m_loadedEventId; // the event the last load returned
};
