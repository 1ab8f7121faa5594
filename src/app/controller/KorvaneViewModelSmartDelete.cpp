// The controller's side of Smart Delete: taking the event the helper left, telling
// Korvane's own removals apart from bundles trashed elsewhere, and scanning the latter.
#include "controller/KorvaneViewModel.h"

#include "platform/PlatformError.h"
#include "platform/SystemLog.h"
#include "smartdelete/SmartDeleteEventStore.h"

#include <algorithm>
#include <utility>

namespace {

// The helper notes, in whole seconds, when it saw a bundle arrive: moments after the move,
// or later when it was busy with earlier changes of the Trash. A bundle seen at the same
// place well after the session ended was put back and trashed again.
constexpr qint64 detectionDelaySeconds = 60;

bool ranAt(const CleanupSession &session, const QDateTime &detectedAt)
{
    return detectedAt >= session.startedAt().addSecs(-1) &&
           detectedAt <= session.completedAt().addSecs(detectionDelaySeconds);
}

bool movedTo(const CleanupSession &session, const QString &bundleKey)
{
    const QList<CleanupHistoryItem> &items = session.items();
    return std::any_of(items.begin(), items.end(), [&bundleKey](const CleanupHistoryItem &item) {
        return item.trashedURL() && AppRecordIdentity::bundleKey(*item.trashedURL()) == bundleKey;
    });
}

} // namespace

void KorvaneViewModel::consumePendingSmartDeleteEvent()
{
    // Events held back by a cleanup's outcome wait as long as it is on the screen.
    if (!showsCleanupOutcome())
        handleDeferredSmartDeleteEvents();
    const std::optional<SmartDeleteEvent> event = m_smartDeleteEventStore->loadPendingEvent();
    if (!event)
        return;
    const bool handledBefore = m_consumedSmartDeleteEventID == event->id();
    try {
        m_smartDeleteEventStore->clearPendingEvent();
    } catch (const std::exception &error) {
        // The status line shows the detection at once, so the failure goes to the log only.
        if (!handledBefore)
            SystemLog::write(QStringLiteral("Smart Delete event could not be cleared: ") +
                             PlatformError::describe(error));
    }
    // An event whose file could not be removed stays pending; it is handled once.
    if (handledBefore)
        return;
    m_consumedSmartDeleteEventID = event->id();
    // The running cleanup may be what moved the bundle: the event waits for its session.
    if (m_isCleanupRunning) {
        m_deferredSmartDeleteEvents.append(*event);
        return;
    }
    handleSmartDeleteEvent(*event);
}

void KorvaneViewModel::handleSmartDeleteEvent(const SmartDeleteEvent &event)
{
    // Applications trashed outside Korvane are listed no longer, whichever the event names.
    dropAppsGoneFromDisk();
    // Korvane's own removal: the screen and the status line stay as they are.
    if (isOwnTrashMove(event))
        return;
    // A cleanup's outcome stays on the screen until the user leaves it; the event waits.
    if (showsCleanupOutcome()) {
        m_deferredSmartDeleteEvents.append(event);
        return;
    }
    setStatusMessage(QStringLiteral("Smart Delete detected ") + event.displayName() + QStringLiteral(" in Trash."));
    handleDroppedURL(event.appURL());
}

bool KorvaneViewModel::showsCleanupOutcome() const
{
    return m_mode == KorvaneMode::success || m_mode == KorvaneMode::cleanupIssues;
}

void KorvaneViewModel::handleDeferredSmartDeleteEvents()
{
    if (m_isCleanupRunning)
        return;
    for (const SmartDeleteEvent &event : std::exchange(m_deferredSmartDeleteEvents, {}))
        handleSmartDeleteEvent(event);
}

// Only sessions that ran when the helper saw the bundle are asked, so a long history costs
// a date comparison per session.
bool KorvaneViewModel::isOwnTrashMove(const SmartDeleteEvent &event) const
{
    const QString bundleKey = AppRecordIdentity::bundleKey(event.appURL());
    const auto moved = [&](const CleanupSession &session) {
        return ranAt(session, event.detectedAt()) && movedTo(session, bundleKey);
    };
    return std::any_of(m_sessionsFinishedHere.begin(), m_sessionsFinishedHere.end(), moved) ||
           std::any_of(m_history.begin(), m_history.end(), moved);
}
