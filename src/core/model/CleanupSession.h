/*
 * Declares the record of one cleanup run: the app, the start and end times, and the outcome of
 * each candidate. The summary counts are computed from the items on each read rather than stored,
 * so they cannot disagree with the items. Equality and hashing cover only the stored members.
 */
#pragma once

#include "model/AppRecord.h"
#include "model/CleanupHistoryItem.h"

#include <QList>

// One cleanup run of one application, with the outcome of every candidate in input order.
class CleanupSession {
    // All properties are read-only, and the counts and byte total are exposed as properties beside
    // the items.
    Q_GADGET
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(AppRecord app READ app)
    Q_PROPERTY(QDateTime startedAt READ startedAt)
    Q_PROPERTY(QDateTime completedAt READ completedAt)
    Q_PROPERTY(QVariantList items READ itemValues)
    Q_PROPERTY(qint64 movedCount READ movedCount)
    Q_PROPERTY(qint64 emptiedCount READ emptiedCount)
    Q_PROPERTY(qint64 cleanedCount READ cleanedCount)
    Q_PROPERTY(qint64 failedCount READ failedCount)
    Q_PROPERTY(qint64 skippedCount READ skippedCount)
    Q_PROPERTY(qint64 issueCount READ issueCount)
    Q_PROPERTY(bool hasIssues READ hasIssues)
    Q_PROPERTY(qint64 totalMovedBytes READ totalMovedBytes)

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
    // With 2 failed, 1 blocked and 1 missing item, issueCount is 4 and hasIssues is true; cleaned
    // items never count as issues.
    qint64 issueCount() const { return failedCount() + skippedCount(); }
    bool hasIssues() const { return issueCount() > 0; }
    // Sizes of the moved and emptied items' candidates.
    qint64 totalMovedBytes() const;

    QString idText() const;
    QVariantList itemValues() const;

    // The default compares id, app, both times and items in declaration order, using each member
    // type's own operator==.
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
