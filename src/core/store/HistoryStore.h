#pragma once

#include "model/CleanupSession.h"
#include "store/JsonFile.h"

#include <functional>
#include <optional>

// Every finished cleanup session, newest first, in "cleanup-history.json".
class HistoryStore {
public:
    using Clock = std::function<QDateTime()>;

    // Without a file location the file lies in the support folder.
    HistoryStore(std::shared_ptr<FileManager> fileManager, std::optional<QString> filePath = std::nullopt,
                 Clock clock = &QDateTime::currentDateTimeUtc);

    const QString &filePath() const { return m_file.path(); }

    // The stored sessions in file order; empty when the file is missing or does not read.
    QList<CleanupSession> load() const;

    // Puts the session first. A file that exists but does not read is kept aside first,
    // so no stored session is lost; when that fails, nothing is written.
    void append(const CleanupSession &session) const;

    // Replaces the stored list.
    void save(const QList<CleanupSession> &sessions) const;

private:
    QList<CleanupSession> decode() const;

    JsonFile m_file;
    Clock m_clock;
};
