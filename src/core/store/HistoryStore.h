#pragma once

#include "model/CleanupSession.h"
#include "platform/SystemLog.h"
#include "store/JsonFile.h"

#include <atomic>
#include <functional>
#include <optional>

// Every finished cleanup session, newest first, in "cleanup-history.json".
class HistoryStore {
public:
    using Clock = std::function<QDateTime()>;
    using Log = std::function<void(const QString &line)>;

    // Without a file location the file lies in the support folder. `log` takes the line
    // that reports a history file that does not read.
    HistoryStore(std::shared_ptr<FileManager> fileManager, std::optional<QString> filePath = std::nullopt,
                 Clock clock = &QDateTime::currentDateTimeUtc, Log log = &SystemLog::write);

    const QString &filePath() const { return m_file.path(); }

    // The stored sessions in file order; empty when the file is missing or does not read.
    // A file that exists and does not read is logged, once per load, with the cause and
    // where the next write will keep it.
    QList<CleanupSession> load() const;

    // Puts the session first. A file that exists but does not read is kept aside first,
    // so no stored session is lost; when that fails, nothing is written.
    void append(const CleanupSession &session) const;

    // Replaces the stored list. A file that did not read at the last load is kept aside
    // first, as append() keeps it, so a list kept in memory loses no stored session; when
    // that fails, nothing is written.
    void save(const QList<CleanupSession> &sessions) const;

    // The session as load() gives it back once written (dates in whole seconds); throws
    // PlatformError for a session that would not read back.
    static CleanupSession storedForm(const CleanupSession &session);

private:
    QList<CleanupSession> decode() const;
    void write(const QList<CleanupSession> &sessions) const;

    JsonFile m_file;
    Clock m_clock;
    Log m_log;
    mutable std::atomic<bool> m_lastLoadFoundUnreadableFile = false;
};
