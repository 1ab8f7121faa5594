/*
 * Builds the one-line summary shown after a run from the session's counts, adding the error of its
 * first failed item.
 */
#include "controller/CleanupStatusMessage.h"

#include <algorithm>

QString cleanupStatusMessage(const CleanupSession &session)
{
    const qint64 cleaned = session.cleanedCount();
    const qint64 issues = session.issueCount();
    // One cleaned item with nothing emptied gives "1 item moved to Trash"; three cleaned with any
    // emptied item gives "3 items cleaned".
    QString text = QString::number(cleaned) + QStringLiteral(" item") +
                   (cleaned == 1 ? QString() : QStringLiteral("s")) +
                   (session.emptiedCount() > 0 ? QStringLiteral(" cleaned") : QStringLiteral(" moved to Trash"));
    if (issues != 0) {
        // The verb agrees with the count: "1 needs", "2 need".
        text += QStringLiteral(", ") + QString::number(issues) + QStringLiteral(" need") +
                (issues == 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" attention");
    }
    text += QLatin1Char('.');

    const QList<CleanupHistoryItem> &items = session.items();
    // Only the first failed item in session order is used. If it has no message, nothing is added,
    // even when a later failed item has one.
    const auto firstFailed = std::find_if(items.begin(), items.end(), [](const CleanupHistoryItem &item) {
        return item.status() == CleanupItemStatus::failed;
    });
    if (firstFailed != items.end() && firstFailed->errorMessage())
        text += QLatin1Char(' ') + *firstFailed->errorMessage();
    return text;
}
