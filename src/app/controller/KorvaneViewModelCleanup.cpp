// The controller's cleanup runs: moving the selection to the Trash in one or two passes,
// recording the finished session once, and recovering what failed.
#include "controller/KorvaneViewModel.h"

#include "cleanup/AdminTrashProviding.h"
#include "cleanup/CleanupService.h"
#include "controller/CleanupRunMode.h"
#include "controller/CleanupStatusMessage.h"
#include "platform/FileManager.h"
#include "platform/FileRevealing.h"
#include "platform/PlatformError.h"
#include "platform/UnicodeText.h"
#include "store/HistoryStore.h"

#include <QHash>

#include <algorithm>

namespace {

// Bundle identifier given to every orphan-leftover session; pruneResolvedOrphans compares a
// finished session's identifier with it, so only sessions made by orphanLeftoversRecord prune the
// orphan lists.
const QString orphanLeftoversIdentifier = QStringLiteral("com.korvane.orphan-leftovers");
// finalizeCleanup looks for "history could not be saved", a substring of this prefix, on the
// status line; if the two texts stop matching, the cleanup summary overwrites the failure message.
const QString historyFailurePrefix = QStringLiteral("Cleanup completed, but history could not be saved: ");

// The URL with its last path component removed, marked as a folder.
QUrl deletingLastPathComponent(const QUrl &url)
{
    // Trailing slashes are chopped first so a folder URL yields its parent, not itself: "/a/b/"
    // becomes "/a/b", the last slash is at 2, and the parent path is "/a/". A path whose only
    // slash is at 0, or that has none, gives "/".
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QUrl parent = url;
    // Keeping the slash at slash + 1 marks the result as a folder; the scheme and the other URL
    // parts are copied unchanged from the input.
    parent.setPath(slash <= 0 ? QStringLiteral("/") : path.left(slash + 1));
    return parent;
}

// A cleanup session needs an application; orphan leftovers have none, so they get this one.
AppRecord orphanLeftoversRecord(const QList<FileCandidate> &candidates, qint64 selectedBytes)
{
    // The first candidate's parent folder stands in as the application's location, so the list
    // must not be empty; moveSelectedOrphansToTrash checks this before calling. Only the name,
    // location, identifier and byte total are set.
    return AppRecord(QStringLiteral("Orphan Leftovers"), deletingLastPathComponent(candidates.first().url()),
                     orphanLeftoversIdentifier, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     selectedBytes, std::nullopt, {}, AppSource::unknown, false, false, false);
}

// IDs are normalized with UnicodeText::canonical so two IDs that differ only in Unicode form match
// when candidates from different passes are compared.
QSet<QString> canonicalIDs(const QList<FileCandidate> &candidates)
{
    QSet<QString> ids;
    for (const FileCandidate &candidate : candidates)
        ids.insert(UnicodeText::canonical(candidate.id()));
    return ids;
}

// Only failed items are collected, in session order; skipped items are never retried.
QList<FileCandidate> failedCandidates(const CleanupSession &session)
{
    QList<FileCandidate> failed;
    for (const CleanupHistoryItem &item : session.items()) {
        if (item.status() == CleanupItemStatus::failed)
            failed.append(item.candidate());
    }
    return failed;
}

// Unlike canonicalIDs, the IDs are kept as the candidates give them; the result becomes the
// selection set.
QSet<QString> idsOf(const QList<FileCandidate> &candidates)
{
    QSet<QString> ids;
    for (const FileCandidate &candidate : candidates)
        ids.insert(candidate.id());
    return ids;
}

// skippedMissing counts both as an issue here and as resolved in isResolved: it is revealed on the
// issues screen but no longer listed as a leftover.
bool isIssue(CleanupItemStatus status)
{
    return status == CleanupItemStatus::skippedBlocked || status == CleanupItemStatus::skippedMissing ||
           status == CleanupItemStatus::failed;
}

// An item is resolved once it is in the Trash or already gone from disk; blocked and failed
// leftovers stay listed.
bool isResolved(CleanupItemStatus status)
{
    return status == CleanupItemStatus::movedToTrash || status == CleanupItemStatus::emptiedToTrash ||
           status == CleanupItemStatus::skippedMissing;
}

} // namespace

// Starting runs.

void KorvaneViewModel::moveSelectedToTrash()
{
    // With no application selected, nothing runs and the status line is left as it is.
    if (!m_selectedApp)
        return;
    const QList<FileCandidate> candidates = selectedCandidates();
    if (candidates.isEmpty()) {
        setStatusMessage(QStringLiteral("Select at least one item first."));
        return;
    }
    startInitialCleanup(*m_selectedApp, candidates);
}

// replacingActiveCleanup is false, so a call made while another run is active is ignored.
void KorvaneViewModel::startInitialCleanup(const AppRecord &app, const QList<FileCandidate> &candidates)
{
    // Every run begins with the direct pass; the administrator move only follows it.
    startCleanup(app, candidates, CleanupRunMode::forNewRun(app, candidates, m_adminRecoveryApplicationsDirectory),
                 false);
}

// Blocked leftovers are removed before the emptiness check, so a selection of blocked items only
// shows the prompt instead of starting a run.
void KorvaneViewModel::moveSelectedOrphansToTrash()
{
    QList<FileCandidate> candidates = selectedOrphanCandidates();
    candidates.removeIf([](const FileCandidate &candidate) { return candidate.isBlocked(); });
    if (candidates.isEmpty()) {
        setStatusMessage(QStringLiteral("Select leftover items to clean."));
        return;
    }
    const AppRecord app = orphanLeftoversRecord(candidates, selectedOrphanBytes());
    // Orphan runs close the advanced sheet, clear the previous session and always use the direct
    // pass, never the administrator or Finder one.
    setAdvancedDestination(std::nullopt);
    setLastCleanupSession(std::nullopt);
    startCleanup(app, candidates, CleanupRunMode::Direct{}, false);
}

void KorvaneViewModel::startCleanup(const AppRecord &app, const QList<FileCandidate> &candidates,
                                    const CleanupRunMode &mode, bool replacingActiveCleanup)
{
    // Only finishCleanup, when it chains the administrator pass, passes true; at that point
    // m_isCleanupRunning is still set from the first pass.
    if (m_isCleanupRunning && !replacingActiveCleanup)
        return; // one run at a time
    // The passes never look at it; it only marks the replaced task.
    if (m_cleanupTask)
        m_cleanupTask->cancel();
    // Each start gets a fresh ID; finishCleanup drops any result whose ID is not the active one,
    // so a replaced task's late result is discarded.
    const QUuid cleanupID = QUuid::createUuid();
    m_activeCleanupID = cleanupID;
    setIsCleanupRunning(true);
    setCleanupStatusText(mode.statusText());
    setStatusMessage(mode.statusText());
    updateBusyState();

    // The pass runs off the main thread on copies of the app, candidates and mode; the resulting
    // session is handed to finishCleanup on the main thread through applyOnMainThread, using a
    // guarded pointer rather than this.
    m_cleanupTask = BackgroundTask::detached(
        BackgroundTask::Priority::userInitiated,
        [app, candidates, mode, cleanupID, cleanupService = m_cleanupService,
         adminTrashProvider = m_adminTrashProvider, self = QPointer(this)](const BackgroundTask &) {
            // The mode picks the pass: an administrator-authorized move, a direct move with a
            // Finder fallback, or a plain direct move.
            const CleanupSession session = mode.usesAdminAuthorization()
                                               ? adminTrashProvider->moveAppBundlesToTrash(app, candidates)
                                           : mode.usesFinder() ? cleanupService->cleanupWithFinderFallback(app, candidates)
                                                               : cleanupService->cleanup(app, candidates);
            applyOnMainThread(self, [cleanupID, session, mode](KorvaneViewModel &model) {
                model.finishCleanup(cleanupID, session, mode);
            });
        });
}

// Ending runs.

void KorvaneViewModel::finishCleanup(const QUuid &cleanupID, const CleanupSession &session,
                                     const CleanupRunMode &mode)
{
    // Results from a superseded run, or from a run that has already been finalized, are dropped.
    if (!m_activeCleanupID || *m_activeCleanupID != cleanupID)
        return;

    // After the direct pass, only failures that are also administrator candidates go on to the
    // authorized move. With administrator candidates {A} and direct failures {A, B}, only A is
    // retried, and B stays failed in the session.
    if (const auto *beforeAdmin = std::get_if<CleanupRunMode::DirectBeforeAdmin>(&mode.value())) {
        const QSet<QString> adminIDs = canonicalIDs(beforeAdmin->adminCandidates);
        QList<FileCandidate> leftInPlace;
        for (const CleanupHistoryItem &item : session.items()) {
            if (item.status() == CleanupItemStatus::failed &&
                adminIDs.contains(UnicodeText::canonical(item.candidate().id())))
                leftInPlace.append(item.candidate());
        }
        if (!leftInPlace.isEmpty()) {
            // The run goes on; this session is only the base of the merged one.
            startCleanup(session.app(), leftInPlace, CleanupRunMode::AdminAuthorizedRecovery{session}, true);
            return;
        }
        finalizeCleanup(session);
    } else if (const auto *admin = std::get_if<CleanupRunMode::AdminAuthorizedRecovery>(&mode.value())) {
        // Both recovery passes merge their result into the base session, so the whole run is
        // recorded once, under the base session's identity.
        finalizeCleanup(mergedCleanupSession(admin->baseSession, session));
    } else if (const auto *finder = std::get_if<CleanupRunMode::ExplicitFinderRecovery>(&mode.value())) {
        finalizeCleanup(mergedCleanupSession(finder->baseSession, session));
    } else {
        finalizeCleanup(session);
    }
}

// Each base item is replaced by the follow-up item with the same canonical ID, and follow-up items
// unknown to the base are appended after it. The ID and start time come from the base, the end
// time from the follow-up. With base [A failed, B moved] and follow-up [A moved], the result is [A
// moved, B moved].
CleanupSession KorvaneViewModel::mergedCleanupSession(const CleanupSession &base, const CleanupSession &followUp)
{
    QHash<QString, CleanupHistoryItem> followUpByID;
    for (const CleanupHistoryItem &item : followUp.items())
        followUpByID.insert(UnicodeText::canonical(item.candidate().id()), item); // the later one wins

    QList<CleanupHistoryItem> items;
    QSet<QString> baseIDs;
    for (const CleanupHistoryItem &item : base.items()) {
        const QString id = UnicodeText::canonical(item.candidate().id());
        baseIDs.insert(id);
        items.append(followUpByID.value(id, item));
    }
    for (const CleanupHistoryItem &item : followUp.items()) {
        if (!baseIDs.contains(UnicodeText::canonical(item.candidate().id())))
            items.append(item);
    }
    return CleanupSession(base.id(), base.app(), base.startedAt(), followUp.completedAt(), items);
}

// The session joins m_sessionsFinishedHere before the history write starts, so isOwnTrashMove can
// recognize its moves before the asynchronous history result arrives.
void KorvaneViewModel::finalizeCleanup(const CleanupSession &session)
{
    setLastCleanupSession(session);
    m_sessionsFinishedHere.append(session);
    pruneResolvedOrphans(session);
    dropMovedApps(session);
    recordInHistory(session);
    // A failed write keeps its own text on the status line.
    if (!m_statusMessage || !m_statusMessage->contains(QStringLiteral("history could not be saved")))
        setStatusMessage(cleanupStatusMessage(session));
    // The outcome screen stays up after this; handleDeferredSmartDeleteEvents, called last,
    // therefore drops events for Korvane's own moves and defers the others again until the user
    // leaves the screen.
    setMode(session.hasIssues() ? KorvaneMode::cleanupIssues : KorvaneMode::success);
    setIsCleanupRunning(false);
    // Clearing the task and the active ID makes any later result for this run ignored, and lets a
    // new run start.
    m_cleanupTask.reset();
    m_activeCleanupID.reset();
    updateBusyState();
    handleDeferredSmartDeleteEvents();
}

void KorvaneViewModel::recordInHistory(const CleanupSession &session)
{
    // The recorder reports back later through the callback, which may run on another thread.
    m_historyRecorder.record(session, publishingHistoryOutcome());
}

HistoryRecorder::Done KorvaneViewModel::publishingHistoryOutcome()
{
    // The outcome is carried to the main thread, and the guarded pointer keeps it from reaching a
    // destroyed model.
    return [self = QPointer(this)](HistoryRecorder::Outcome outcome) {
        applyOnMainThread(self, [outcome = std::move(outcome)](KorvaneViewModel &model) {
            model.applyHistoryOutcome(outcome);
        });
    };
}

void KorvaneViewModel::applyHistoryOutcome(const HistoryRecorder::Outcome &outcome)
{
    // On success the whole history list is replaced; on failure the reason goes to the status line
    // behind the prefix that finalizeCleanup checks for.
    if (outcome.history)
        setHistory(*outcome.history);
    else
        setStatusMessage(historyFailurePrefix + outcome.failure);
}

// A removed application leaves the lists at once; nothing else is listed again.
void KorvaneViewModel::dropMovedApps(const CleanupSession &session)
{
    // Only movedToTrash items count; emptied or skipped items leave their application listed.
    QSet<QString> moved;
    for (const CleanupHistoryItem &item : session.items()) {
        if (item.status() == CleanupItemStatus::movedToTrash)
            moved.insert(AppRecordIdentity::bundleKey(item.originalURL()));
    }
    dropApps(moved);
}

void KorvaneViewModel::pruneResolvedOrphans(const CleanupSession &session)
{
    // Only sessions made from the orphan screen change the orphan lists.
    if (session.app().bundleIdentifier() != orphanLeftoversIdentifier)
        return;
    QSet<QString> resolved;
    for (const CleanupHistoryItem &item : session.items()) {
        if (isResolved(item.status()))
            resolved.insert(UnicodeText::canonical(item.candidate().id()));
    }
    if (resolved.isEmpty())
        return;

    const auto isResolvedCandidate = [&resolved](const FileCandidate &candidate) {
        return resolved.contains(UnicodeText::canonical(candidate.id()));
    };
    // Groups are rebuilt without their resolved leftovers, and a group left empty is dropped;
    // names and order are kept.
    QList<OrphanGroup> groups;
    for (const OrphanGroup &group : m_orphanGroups) {
        QList<FileCandidate> remaining = group.candidates();
        remaining.removeIf(isResolvedCandidate);
        if (!remaining.isEmpty())
            groups.append(OrphanGroup(group.displayName(), remaining));
    }
    setOrphanGroups(groups);

    // Resolved IDs leave the orphan selection too, compared in canonical form.
    QSet<QString> selection = m_selectedOrphanCandidateIDs;
    selection.removeIf([&resolved](const QString &id) { return resolved.contains(UnicodeText::canonical(id)); });
    setSelectedOrphanCandidateIDs(selection);
}

// Recovery from the cleanup-issues screen.

QList<FileCandidate> KorvaneViewModel::selectFailedItemsOfLastSession()
{
    // With no failed items, the selection is left unchanged and the empty list tells the caller to
    // stop.
    if (!m_lastCleanupSession)
        return {};
    const QList<FileCandidate> failed = failedCandidates(*m_lastCleanupSession);
    if (!failed.isEmpty())
        setSelectedCandidateIDs(idsOf(failed));
    return failed;
}

void KorvaneViewModel::retryFailedCleanup()
{
    const QList<FileCandidate> failed = selectFailedItemsOfLastSession();
    if (failed.isEmpty())
        return;
    // A new run with its own session identity and history entry.
    startInitialCleanup(m_lastCleanupSession->app(), failed);
}

void KorvaneViewModel::moveFailedItemsWithFinder()
{
    // The failed items are selected even when startCleanup then ignores the call because another
    // run is active.
    const QList<FileCandidate> failed = selectFailedItemsOfLastSession();
    if (failed.isEmpty())
        return;
    // Merged into the last session, which keeps its identity and history entry.
    startCleanup(m_lastCleanupSession->app(), failed, CleanupRunMode::ExplicitFinderRecovery{*m_lastCleanupSession},
                 false);
}

// The first issue in session order is revealed; if its file no longer exists, the containing
// folder is shown instead.
void KorvaneViewModel::revealFirstCleanupIssue()
{
    if (!m_lastCleanupSession)
        return;
    const QList<CleanupHistoryItem> &items = m_lastCleanupSession->items();
    const auto issue = std::find_if(items.begin(), items.end(),
                                    [](const CleanupHistoryItem &item) { return isIssue(item.status()); });
    if (issue == items.end())
        return;
    const QUrl url = issue->originalURL();
    const bool exists = FileManager::defaultManager()->fileExists(url.toLocalFile());
    m_fileRevealer->revealInFileViewer({exists ? url : deletingLastPathComponent(url)});
}
