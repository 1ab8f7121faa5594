#pragma once

#include "model/AppRecord.h"
#include "model/CleanupHistoryItem.h"

#include <QList>

// One cleanup run of one application, with the outcome of every candidate in input order.
class CleanupSession {
public:
    CleanupSession(QUuid id, AppRecord app, QDateTime startedAt, QDateTime completedAt,
                   QList<CleanupHistoryItem> items);

    const QUuid &id() const { return m_id; }
    const AppRecord &app() const { return m_app; }
    const QDateTime &startedAt() const { return m_startedAt; }
    const QDateTime &completedAt() const { return m_completedAt; }
    const QList<CleanupHistoryItem> &items() const { return m_items; }

    qint64 movedCount() const { return count(CleanupItemStatus::movedToTrash); }
    qint64 emptiedCount() const { return count(CleanupItemStatus::emptiedToTrash); }
    qint64 cleanedCount() const { return movedCount() + emptiedCount(); }
    qint64 failedCount() const { return count(CleanupItemStatus::failed); }
    qint64 skippedCount() const;
    qint64 issueCount() const { return failedCount() + skippedCount(); }
    bool hasIssues() const { return issueCount() > 0; }
    // Sizes of the moved and emptied items' candidates.
    qint64 totalMovedBytes() const;

    friend bool operator==(const CleanupSession &a, const CleanupSession &b) = default;

private:
    qint64 count(CleanupItemStatus status) const;

    QUuid m_id;
    AppRecord m_app;
    QDateTime m_startedAt;
    QDateTime m_completedAt;
    QList<CleanupHistoryItem> m_items;
};

size_t qHash(const CleanupSession &session, size_t seed = 0);
