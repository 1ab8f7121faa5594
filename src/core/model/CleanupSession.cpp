/*
 * Computes a cleanup run's counts and byte total from its items, and gives the identity and the
 * item list in the forms the views read.
 */
#include "model/CleanupSession.h"

#include "model/QmlValues.h"

#include "model/RecordHash.h"

#include <algorithm>

CleanupSession::CleanupSession(QUuid id, AppRecord app, QDateTime startedAt,
                               QDateTime completedAt, QList<CleanupHistoryItem> items)
    : m_id(id),
      m_app(std::move(app)),
      m_startedAt(std::move(startedAt)),
      m_completedAt(std::move(completedAt)),
      m_items(std::move(items))
{
}

qint64 CleanupSession::count(CleanupItemStatus status) const
{
    // A linear scan on every call, with nothing cached, so each count property walks the items
    // again.
    return std::count_if(m_items.cbegin(), m_items.cend(),
                         [status](const CleanupHistoryItem &item) { return item.status() == status; });
}

qint64 CleanupSession::skippedCount() const
{
    return count(CleanupItemStatus::skippedBlocked) + count(CleanupItemStatus::skippedMissing);
}

qint64 CleanupSession::totalMovedBytes() const
{
    qint64 total = 0;
    for (const CleanupHistoryItem &item : m_items) {
        // Only cleaned items count: with items moved at 100 bytes, emptied at 50 and failed at 30,
        // the total is 150.
        if (item.status() == CleanupItemStatus::movedToTrash
            || item.status() == CleanupItemStatus::emptiedToTrash)
            total += item.candidate().sizeBytes();
    }
    return total;
}

size_t qHash(const CleanupSession &session, size_t seed)
{
    // The app enters as its precomputed hash, and the items as a list, which hashes each one
    // through CleanupHistoryItem's qHash.
    return RecordHash::fields(seed, session.id(), qHash(session.app()), session.startedAt(),
                              session.completedAt(), session.items());
}

QString CleanupSession::idText() const
{
    return m_id.toString(QUuid::WithoutBraces).toUpper();
}

QVariantList CleanupSession::itemValues() const
{
    return QmlValues::list(m_items);
}
