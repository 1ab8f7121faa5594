/*
 * Loads and rewrites the cleanup history as a single JSON array of sessions through JsonFile. load
 * records in m_lastLoadFoundUnreadableFile whether an existing file failed to read, and save uses
 * that flag to keep the unreadable file aside before overwriting it. append checks the file itself
 * instead. Both writers reset the flag.
 */
#include "store/HistoryStore.h"

#include "store/JsonCoding.h"

#include <QJsonArray>

static const QString historyFileName = QStringLiteral("cleanup-history.json");

HistoryStore::HistoryStore(std::shared_ptr<FileManager> fileManager,
                           std::optional<QString> filePath, Clock clock, Log log)
    : m_file(fileManager, filePath ? *filePath
                                   : JsonFile::supportFolder(*fileManager) + QLatin1Char('/')
                                       + historyFileName),
      m_clock(std::move(clock)),
      m_log(std::move(log))
{
}

QList<CleanupSession> HistoryStore::decode() const
{
    const QJsonValue value = m_file.read();
    // A top-level object or other value is rejected here rather than read as an empty history.
    if (!value.isArray())
        throw JsonDecodingError(JsonDecodingError::corruptDataCode, QStringLiteral("(top level)"),
                                QStringLiteral("is not an array"));
    const QJsonArray array = value.toArray();
    QList<CleanupSession> sessions;
    sessions.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        sessions.append(JsonCoding::decodeCleanupSession(
            JsonObjectReader(array[i], QStringLiteral("[%1]").arg(i))));
    return sessions;
}

QList<CleanupSession> HistoryStore::load() const
{
    // Resetting first means a missing file or a good read clears an earlier failure.
    m_lastLoadFoundUnreadableFile = false;
    if (!m_file.exists())
        return {};
    try {
        return decode();
    } catch (const PlatformError &error) {
        m_lastLoadFoundUnreadableFile = true;
        m_log(QStringLiteral("Korvane: the cleanup history “%1” does not read and is shown empty: %2 "
                             "The next save keeps it as “%3”.")
                  .arg(m_file.path(), error.localizedDescription(), m_file.keptAsidePattern()));
        return {};
    }
}

void HistoryStore::append(const CleanupSession &session) const
{
    QList<CleanupSession> sessions;
    if (m_file.exists()) {
        try {
            sessions = decode();
        } catch (const PlatformError &) {
            // If keepAside throws, the exception leaves append before write, so the unreadable
            // file is not overwritten.
            m_file.keepAside(m_clock());
        }
    }
    m_lastLoadFoundUnreadableFile = false;
    sessions.prepend(session);
    write(sessions);
}

void HistoryStore::save(const QList<CleanupSession> &sessions) const
{
    if (m_lastLoadFoundUnreadableFile && m_file.exists())
        m_file.keepAside(m_clock());
    m_lastLoadFoundUnreadableFile = false;
    write(sessions);
}

CleanupSession HistoryStore::storedForm(const CleanupSession &session)
{
    // The session goes through encode and decode, so the result holds exactly what a stored file
    // would give back, including dates reduced by JsonDates.
    return JsonCoding::decodeCleanupSession(JsonObjectReader(JsonCoding::encode(session), QStringLiteral("[0]")));
}

void HistoryStore::write(const QList<CleanupSession> &sessions) const
{
    QJsonArray array;
    for (const CleanupSession &session : sessions)
        array.append(JsonCoding::encode(session));
    m_file.write(array);
}
