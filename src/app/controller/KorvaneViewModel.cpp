/*
 * Backs the main window: it holds the state views read, emits a change signal for each value that
 * changes, and keeps the list models in step with that state. Inventory loads, size enrichment,
 * existence checks, app scans and leftover scans run as detached background tasks, and each posts
 * its result back through applyOnMainThread, where it is applied only if its task was not
 * cancelled or its scan identifier is still active. Cancelling a task or starting a newer one
 * therefore makes any late result a no-op. Each setter of a loading or scanning flag is followed
 * by updateBusyState, which derives the combined busy flag from all four.
 */
#include "controller/KorvaneViewModel.h"

#include "formatting/KorvaneFormatting.h"
#include "homebrew/HomebrewService.h"
#include "platform/FileManager.h"
#include "platform/CancellationError.h"
#include "platform/FileRevealing.h"
#include "platform/PlatformError.h"
#include "platform/Trash.h"
#include "platform/UnicodeText.h"
#include "platform/UrlPath.h"
#include "scanning/AppInventory.h"
#include "scanning/AppScanner.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace {

// Passed to the Homebrew zap-plan lookup after every successful app scan while the integration is
// enabled, so that lookup cannot hold a finished scan back for long.
constexpr double homebrewLookupTimeoutSeconds = 1.5;

// Status texts shared by several paths, so the idle, cancelled and loading states read the same
// whichever method sets them.
const QString readyText = QStringLiteral("Ready");
const QString scanCanceledText = QStringLiteral("Scan canceled.");
const QString orphanScanCanceledText = QStringLiteral("Leftover scan canceled.");
const QString loadingAppsText = QStringLiteral("Loading installed apps\u2026");
const QString scanningLeftoversText = QStringLiteral("Scanning leftovers...");

// "s" unless the count is 1.
QString plural(qsizetype count)
{
    // plural(0) and plural(2) give "s" and plural(1) gives nothing, so callers build "0 items", "1
    // item" and "2 items" from one expression.
    return count == 1 ? QString() : QStringLiteral("s");
}

qint64 totalBytes(const QList<FileCandidate> &candidates)
{
    // The qint64 start value makes the whole sum 64-bit, so large totals of file sizes do not
    // overflow a narrower type.
    return std::accumulate(candidates.begin(), candidates.end(), qint64(0),
                           [](qint64 sum, const FileCandidate &candidate) { return sum + candidate.sizeBytes(); });
}

QString selectionSummary(qsizetype count, qint64 bytes)
{
    // For example, 3 selected items of 2048 bytes give "3 items selected · " followed by whatever
    // KorvaneFormatting::bytes makes of 2048.
    return QString::number(count) + QStringLiteral(" item") + plural(count) +
           QStringLiteral(" selected \u00b7 ") + KorvaneFormatting::bytes(bytes);
}

QList<FileCandidate> candidatesIn(const QList<FileCandidate> &candidates, const QSet<QString> &ids)
{
    // Keeps the candidates in their original order and matches them by id only, so ids in the set
    // with no candidate here add nothing.
    QList<FileCandidate> chosen;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(chosen),
                 [&ids](const FileCandidate &candidate) { return ids.contains(candidate.id()); });
    return chosen;
}

QSet<QString> defaultSelection(const ScanResult &result)
{
    // The ids the scanner marked for selection by default; finishScan and selectDefaults both
    // start the selection from this set.
    QSet<QString> ids;
    for (const FileCandidate &candidate : result.candidates()) {
        if (candidate.isSelectedByDefault())
            ids.insert(candidate.id());
    }
    return ids;
}

QSet<QString> unblockedIDs(const QList<FileCandidate> &candidates)
{
    // Blocked candidates are never in this set, so "select all" for results, orphans and groups
    // leaves protected items unselected.
    QSet<QString> ids;
    for (const FileCandidate &candidate : candidates) {
        if (!candidate.isBlocked())
            ids.insert(candidate.id());
    }
    return ids;
}

QSet<QString> canonicalSet(const QSet<QString> &texts)
{
    // Both ignore lists and the values looked up in them go through UnicodeText::canonical, so the
    // comparison always sees the same form on both sides.
    QSet<QString> canonical;
    for (const QString &text : texts)
        canonical.insert(UnicodeText::canonical(text));
    return canonical;
}

// The applications the ignore lists leave in, in order; none once the task is cancelled.
QList<AppRecord> appsNotIgnored(const QList<AppRecord> &apps, const KorvaneSettings &settings,
                                const BackgroundTask &task)
{
    // Canonical forms are computed once per call, not once per application.
    const QSet<QString> ignoredIDs = canonicalSet(settings.ignoredBundleIDs);
    const QSet<QString> ignoredPaths = canonicalSet(settings.ignoredPaths);
    QList<AppRecord> kept;
    for (const AppRecord &app : apps) {
        // On cancellation the loop stops early and the partial list is returned; the caller checks
        // the task again on the main thread and drops it.
        if (task.isCancelled())
            break;
        // An application with no bundle identifier can only be left out by its path.
        const bool ignoredID = app.bundleIdentifier() &&
                               ignoredIDs.contains(UnicodeText::canonical(*app.bundleIdentifier()));
        if (!ignoredID && !ignoredPaths.contains(UnicodeText::canonical(app.url().path())))
            kept.append(app);
    }
    return kept;
}

// A dropped URL reduced to the application bundle it names or lies in.
QUrl appURLFromDrop(const QUrl &url)
{
    const QString path = url.path();
    // A URL that already ends in a bundle, such as "/Applications/Foo.app", is returned unchanged.
    if (UrlPath::pathExtension(UrlPath::lastPathComponent(path)) == QLatin1String("app"))
        return url;
    // Otherwise the path is cut at its first ".app" component:
    // "/Applications/Foo.app/Contents/MacOS/foo" splits into Applications, Foo.app, Contents,
    // MacOS and foo, index 1 matches, and "/Applications/Foo.app" is returned as a local file URL.
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype index = 0; index < components.size(); ++index) {
        if (components[index].endsWith(QLatin1String(".app")))
            return QUrl::fromLocalFile(QLatin1Char('/') + components.mid(0, index + 1).join(QLatin1Char('/')));
    }
    // A path with no ".app" component comes back as it was; handleDroppedURL then finds no record
    // unless the inventory makes one from it.
    return url;
}

// The browser's search: an empty query matches every application.
bool matchesSearch(const AppRecord &app, const QString &query)
{
    // The query is matched case-insensitively against the name, the bundle identifier when there
    // is one, and the raw text of the record's source; callers pass it already trimmed.
    return query.isEmpty() || app.name().contains(query, Qt::CaseInsensitive) ||
           (app.bundleIdentifier() && app.bundleIdentifier()->contains(query, Qt::CaseInsensitive)) ||
           rawValue(app.source()).contains(query, Qt::CaseInsensitive);
}

// The home directory given to the list models and to the Trash check in handleDroppedURL.
QString homePath()
{
    return FileManager::defaultManager()->homeDirectoryForCurrentUser();
}

} // namespace

// Every list model is given this object as its parent, so Qt deletes them along with it; the
// recorder is built on the same history store that m_historyStore holds.
KorvaneViewModel::KorvaneViewModel(std::shared_ptr<AppInventory> inventory,
                                   std::shared_ptr<AppScanner> scanner,
                                   std::shared_ptr<CleanupService> cleanupService,
                                   std::shared_ptr<AdminTrashProviding> adminTrashProvider,
                                   std::shared_ptr<HistoryStore> historyStore,
                                   std::shared_ptr<SettingsStore> settingsStore,
                                   std::shared_ptr<HomebrewService> homebrewService,
                                   std::shared_ptr<SmartDeleteServiceManaging> smartDeleteService,
                                   std::shared_ptr<SmartDeleteEventStore> smartDeleteEventStore,
                                   std::shared_ptr<FullDiskAccessChecking> fullDiskAccessChecker,
                                   QUrl adminRecoveryApplicationsDirectory,
                                   std::shared_ptr<FileRevealing> fileRevealer,
                                   std::shared_ptr<UrlOpening> urlOpener, QObject *parent)
    : QObject(parent)
    , m_inventory(std::move(inventory))
    , m_scanner(std::move(scanner))
    , m_cleanupService(std::move(cleanupService))
    , m_adminTrashProvider(std::move(adminTrashProvider))
    , m_historyStore(std::move(historyStore))
    , m_settingsStore(std::move(settingsStore))
    , m_homebrewService(std::move(homebrewService))
    , m_smartDeleteService(std::move(smartDeleteService))
    , m_smartDeleteEventStore(std::move(smartDeleteEventStore))
    , m_fullDiskAccessChecker(std::move(fullDiskAccessChecker))
    , m_adminRecoveryApplicationsDirectory(std::move(adminRecoveryApplicationsDirectory))
    , m_fileRevealer(std::move(fileRevealer))
    , m_urlOpener(std::move(urlOpener))
    , m_filteredAppsModel(new AppListModel(this))
    , m_candidatesModel(new CandidateListModel(homePath(), this))
    , m_orphanGroupsModel(new OrphanGroupListModel(homePath(), this))
    , m_appsModel(new AppListModel(this))
    , m_historyModel(new CleanupSessionListModel(this))
    , m_cleanupIssuesModel(new CleanupIssueListModel(homePath(), this))
    , m_historyRecorder(m_historyStore)
{
}

// Background tasks hold this object only through a QPointer, which becomes null once it is
// destroyed; cancelling here also tells each running task to stop its work early.
KorvaneViewModel::~KorvaneViewModel()
{
    if (m_inventoryTask)
        m_inventoryTask->cancel();
    if (m_inventoryEnrichmentTask)
        m_inventoryEnrichmentTask->cancel();
    if (m_appPresenceTask)
        m_appPresenceTask->cancel();
    if (m_scanCancellationToken)
        m_scanCancellationToken->cancel();
    if (m_scanTask)
        m_scanTask->cancel();
    if (m_orphanScanCancellationToken)
        m_orphanScanCancellationToken->cancel();
    if (m_orphanScanTask)
        m_orphanScanTask->cancel();
    if (m_cleanupTask)
        m_cleanupTask->cancel();
}

// Published state.

template <typename T>
bool KorvaneViewModel::assign(T &field, const T &value, void (KorvaneViewModel::*changed)())
{
    // Returns whether the value changed, and emits the signal only then; the setters rely on this
    // to skip refreshing their models and derived signals when nothing changed.
    if (field == value)
        return false;
    field = value;
    emit(this->*changed)();
    return true;
}

void KorvaneViewModel::setMode(KorvaneMode mode)
{
    assign(m_mode, mode, &KorvaneViewModel::modeChanged);
}

void KorvaneViewModel::setAdvancedDestination(const std::optional<AdvancedDestination> &destination)
{
    assign(m_advancedDestination, destination, &KorvaneViewModel::advancedDestinationChanged);
}

void KorvaneViewModel::setApps(const QList<AppRecord> &apps)
{
    // The URL index is rebuilt before the models because replaceAppRecord and listedIndexOfBundle
    // look rows up through it.
    if (assign(m_apps, apps, &KorvaneViewModel::appsChanged)) {
        indexAppURLs();
        m_appsModel->replaceRows(apps);
        updateFilteredApps();
    }
}

void KorvaneViewModel::indexAppURLs()
{
    m_appIndexOfURL.clear();
    // Walks from the end so that, when two rows share a bundle key, each insert replaces the later
    // row's index and the first row's index is the one kept.
    for (qsizetype index = m_apps.size() - 1; index >= 0; --index)
        m_appIndexOfURL.insert(AppRecordIdentity::bundleKey(m_apps[index].url()), index);
}

// Always rebuilds the filtered model and signals, even when the filter result equals the old one.
void KorvaneViewModel::updateFilteredApps()
{
    m_filteredAppsModel->replaceRows(filteredApps());
    emit filteredAppsChanged();
}

void KorvaneViewModel::setSelectedApp(const std::optional<AppRecord> &app)
{
    assign(m_selectedApp, app, &KorvaneViewModel::selectedAppChanged);
}

void KorvaneViewModel::setSearchText(const QString &text)
{
    if (assign(m_searchText, text, &KorvaneViewModel::searchTextChanged))
        updateFilteredApps();
}

void KorvaneViewModel::setScanResult(const std::optional<ScanResult> &result)
{
    // The candidate rows, the selection summary and the result summary all derive from the scan
    // result, so each of them is refreshed or signalled here.
    if (assign(m_scanResult, result, &KorvaneViewModel::scanResultChanged)) {
        m_candidatesModel->replaceRows(result ? result->candidates() : QList<FileCandidate>());
        // Signalled because selectedCandidates reads the scan result as well as the ids.
        emit candidateSelectionChanged();
        emit resultSummaryChanged();
    }
}

void KorvaneViewModel::setSelectedCandidateIDs(const QSet<QString> &ids)
{
    // The model gets the same id set so its rows show the same checked state as the view model.
    if (assign(m_selectedCandidateIDs, ids, &KorvaneViewModel::selectedCandidateIDsChanged)) {
        m_candidatesModel->setSelectedIDs(ids);
        emit candidateSelectionChanged();
    }
}

void KorvaneViewModel::setSelectedOrphanCandidateIDs(const QSet<QString> &ids)
{
    if (assign(m_selectedOrphanCandidateIDs, ids, &KorvaneViewModel::selectedOrphanCandidateIDsChanged)) {
        m_orphanGroupsModel->setSelectedIDs(ids);
        emit orphanSelectionChanged();
    }
}

void KorvaneViewModel::setLastCleanupSession(const std::optional<CleanupSession> &session)
{
    // The cleanup-issues model shows the current session, or none when it is cleared.
    if (assign(m_lastCleanupSession, session, &KorvaneViewModel::lastCleanupSessionChanged))
        m_cleanupIssuesModel->setSession(session);
}

void KorvaneViewModel::setSettings(const KorvaneSettings &settings)
{
    assign(m_settings, settings, &KorvaneViewModel::settingsChanged);
}

void KorvaneViewModel::setOrphanGroups(const QList<OrphanGroup> &groups)
{
    // The orphan selection summary and the group-count text both read these groups, so both are
    // signalled.
    if (assign(m_orphanGroups, groups, &KorvaneViewModel::orphanGroupsChanged)) {
        m_orphanGroupsModel->replaceRows(groups);
        emit orphanSelectionChanged();
        emit orphanScanSummaryTextChanged();
    }
}

void KorvaneViewModel::setZapPlan(const std::optional<HomebrewZapPlan> &plan)
{
    assign(m_zapPlan, plan, &KorvaneViewModel::zapPlanChanged);
}

void KorvaneViewModel::setStatusMessage(const std::optional<QString> &message)
{
    assign(m_statusMessage, message, &KorvaneViewModel::statusMessageChanged);
}

void KorvaneViewModel::setHistory(const QList<CleanupSession> &history)
{
    if (assign(m_history, history, &KorvaneViewModel::historyChanged))
        m_historyModel->replaceRows(history);
}

void KorvaneViewModel::setSmartDeleteStatus(SmartDeleteServiceStatus status)
{
    assign(m_smartDeleteStatus, status, &KorvaneViewModel::smartDeleteStatusChanged);
}

void KorvaneViewModel::setFullDiskAccessStatus(FullDiskAccessStatus status)
{
    if (assign(m_fullDiskAccessStatus, status, &KorvaneViewModel::fullDiskAccessStatusChanged))
        m_cleanupIssuesModel->setFullDiskAccessStatus(status);
}

void KorvaneViewModel::setIsCleanupRunning(bool running)
{
    assign(m_isCleanupRunning, running, &KorvaneViewModel::isCleanupRunningChanged);
}

void KorvaneViewModel::setCleanupStatusText(const QString &text)
{
    assign(m_cleanupStatusText, text, &KorvaneViewModel::cleanupStatusTextChanged);
}

void KorvaneViewModel::setIsInventoryLoading(bool loading)
{
    assign(m_isInventoryLoading, loading, &KorvaneViewModel::isInventoryLoadingChanged);
}

void KorvaneViewModel::setIsScanning(bool scanning)
{
    assign(m_isScanning, scanning, &KorvaneViewModel::isScanningChanged);
}

void KorvaneViewModel::setIsOrphanScanRunning(bool running)
{
    // The summary text switches between the scanning message and the group count on this flag.
    if (assign(m_isOrphanScanRunning, running, &KorvaneViewModel::isOrphanScanRunningChanged))
        emit orphanScanSummaryTextChanged();
}

void KorvaneViewModel::setOrphanScanCompletedAt(const std::optional<QDateTime> &date)
{
    if (assign(m_orphanScanCompletedAt, date, &KorvaneViewModel::orphanScanCompletedAtChanged))
        emit orphanScanSummaryTextChanged();
}

void KorvaneViewModel::updateBusyState()
{
    // Recomputed from all four flags, so every setter of one of them must be followed by a call
    // here.
    const bool busy = m_isInventoryLoading || m_isScanning || m_isOrphanScanRunning || m_isCleanupRunning;
    assign(m_isBusy, busy, &KorvaneViewModel::isBusyChanged);
}

// Derived values.

QList<AppRecord> KorvaneViewModel::filteredApps() const
{
    // Surrounding whitespace in the search box is ignored; a blank query returns every application
    // without copying through the filter.
    const QString query = m_searchText.trimmed();
    if (query.isEmpty())
        return m_apps;
    QList<AppRecord> matching;
    std::copy_if(m_apps.begin(), m_apps.end(), std::back_inserter(matching),
                 [&query](const AppRecord &app) { return matchesSearch(app, query); });
    return matching;
}

QList<FileCandidate> KorvaneViewModel::selectedCandidates() const
{
    // Without a scan result nothing is selected, whatever ids are still held.
    if (!m_scanResult)
        return {};
    return candidatesIn(m_scanResult->candidates(), m_selectedCandidateIDs);
}

qint64 KorvaneViewModel::selectedBytes() const
{
    return totalBytes(selectedCandidates());
}

QString KorvaneViewModel::selectedItemSummary() const
{
    return selectionSummary(m_selectedCandidateIDs.size(), selectedBytes());
}

std::optional<QString> KorvaneViewModel::removalWarningText() const
{
    const QList<FileCandidate> selected = selectedCandidates();
    // A selected item that needs review outranks the protected-item notice, even when some
    // candidates are blocked.
    if (std::any_of(selected.begin(), selected.end(), [](const FileCandidate &c) { return c.requiresReview(); }))
        return QStringLiteral("Review items selected. Inspect these before removing.");
    if (!m_scanResult)
        return std::nullopt;
    const QList<FileCandidate> &candidates = m_scanResult->candidates();
    // Blocked candidates are counted over the whole result, selected or not: two of them give "2
    // protected items will stay locked."
    const auto blocked = std::count_if(candidates.begin(), candidates.end(),
                                       [](const FileCandidate &c) { return c.isBlocked(); });
    if (blocked == 0)
        return std::nullopt;
    return QString::number(blocked) + QStringLiteral(" protected item") + plural(blocked) +
           QStringLiteral(" will stay locked.");
}

QString KorvaneViewModel::resultTitle() const
{
    if (!m_scanResult)
        return QStringLiteral("No files were found");
    // With a result of one candidate this gives "1 file were found".
    const qsizetype count = m_scanResult->candidates().size();
    // The verb stays plural for one file.
    return QString::number(count) + QStringLiteral(" file") + plural(count) + QStringLiteral(" were found");
}

QString KorvaneViewModel::resultSizeText() const
{
    // The size of every candidate found, not only the selected ones; with no result it formats 0.
    return KorvaneFormatting::bytes(m_scanResult ? totalBytes(m_scanResult->candidates()) : 0);
}

QList<FileCandidate> KorvaneViewModel::orphanCandidates() const
{
    // The groups' candidates in group order, flattened into one list for selection, sizes and
    // reveal.
    QList<FileCandidate> candidates;
    for (const OrphanGroup &group : m_orphanGroups)
        candidates.append(group.candidates());
    return candidates;
}

QList<FileCandidate> KorvaneViewModel::selectedOrphanCandidates() const
{
    return candidatesIn(orphanCandidates(), m_selectedOrphanCandidateIDs);
}

qint64 KorvaneViewModel::selectedOrphanBytes() const
{
    return totalBytes(selectedOrphanCandidates());
}

QString KorvaneViewModel::orphanSelectionSummary() const
{
    return selectionSummary(m_selectedOrphanCandidateIDs.size(), selectedOrphanBytes());
}

bool KorvaneViewModel::canSelectAllOrphans() const
{
    // True while some unblocked orphan candidate is still unselected; with no unblocked candidates
    // the empty set is always contained, so the result is false.
    return !m_selectedOrphanCandidateIDs.contains(unblockedIDs(orphanCandidates()));
}

QString KorvaneViewModel::orphanScanSummaryText() const
{
    if (m_isOrphanScanRunning)
        return scanningLeftoversText;
    const qsizetype count = m_orphanGroups.size();
    // After a completed scan with no groups this reads "No groups found · scanned just now";
    // before any scan it reads "0 groups"; with three groups after a scan, "3 groups · scanned
    // just now".
    QString text = count == 0 && m_orphanScanCompletedAt
                       ? QStringLiteral("No groups found")
                       : QString::number(count) + QStringLiteral(" group") + plural(count);
    if (m_orphanScanCompletedAt)
        text += QStringLiteral(" \u00b7 scanned just now");
    return text;
}

// Inventory.

void KorvaneViewModel::startInventoryLoad()
{
    // Any earlier load or enrichment is cancelled so its result cannot overwrite the newer
    // listing.
    if (m_inventoryTask)
        m_inventoryTask->cancel();
    if (m_inventoryEnrichmentTask)
        m_inventoryEnrichmentTask->cancel();
    // The new listing holds only what exists.
    if (m_appPresenceTask)
        m_appPresenceTask->cancel();
    // The flag is set before updateBusyState so the busy flag includes this load.
    setIsInventoryLoading(true);
    updateBusyState();
    setStatusMessage(loadingAppsText);

    // The settings are copied into the task, so ignore lists changed during the load apply only to
    // the next one.
    m_inventoryTask = BackgroundTask::detached(
        BackgroundTask::Priority::utility,
        [settings = m_settings, inventory = m_inventory, self = QPointer(this)](const BackgroundTask &task) {
            // The listing and the ignore filtering both run on the background task; only the
            // filtered list crosses to the main thread.
            const QList<AppRecord> kept = appsNotIgnored(inventory->installedApps(false), settings, task);
            applyOnMainThread(self, [task, kept](KorvaneViewModel &model) {
                // A load cancelled meanwhile, by a newer load or by destruction, changes nothing,
                // even though its list still reaches the main thread.
                if (!task.isCancelled())
                    model.finishInventoryLoad(kept);
            });
        });
}

void KorvaneViewModel::finishInventoryLoad(const QList<AppRecord> &apps)
{
    setApps(apps);
    setIsInventoryLoading(false);
    updateBusyState();
    setStatusMessage(readyText);
    startInventoryEnrichment(apps);
}

void KorvaneViewModel::startInventoryEnrichment(const QList<AppRecord> &apps)
{
    if (m_inventoryEnrichmentTask)
        m_inventoryEnrichmentTask->cancel();
    // Nothing to size; the previous enrichment is still cancelled, so an empty list stops any
    // sizing in progress.
    if (apps.isEmpty())
        return;

    m_inventoryEnrichmentTask = BackgroundTask::detached(
        BackgroundTask::Priority::utility,
        [apps = unsharedCopy(apps), inventory = m_inventory, self = QPointer(this)](const BackgroundTask &task) {
            // Lets recordWithSize stop part way through a bundle once this task is cancelled.
            const auto isCancelled = [&task] { return task.isCancelled(); };
            for (const AppRecord &app : apps) {
                if (task.isCancelled())
                    return;
                // A record with a nonzero size is already sized; only those at 0 are measured, so
                // enriching the whole list again repeats no work.
                if (app.sizeBytes() != 0)
                    continue;
                std::optional<AppRecord> sized;
                // A bundle that cannot be measured is skipped and the rest of the list is still
                // sized.
                try {
                    sized = inventory->recordWithSize(app, isCancelled);
                } catch (const std::exception &) {
                    continue; // the application keeps its size of 0
                }
                if (!sized)
                    continue;
                // Checked again because measuring one bundle can take long and the task may have
                // been cancelled meanwhile.
                if (task.isCancelled())
                    return;
                // Each sized record is posted on its own, so rows update one by one while the rest
                // are still being measured.
                applyOnMainThread(self, [task, record = *sized](KorvaneViewModel &model) {
                    if (!task.isCancelled())
                        model.applySizedRecord(record);
                });
            }
            // Clears the stored task only if this run was not cancelled; a newer enrichment
            // cancels this one first, so the reset never drops the newer task.
            applyOnMainThread(self, [task](KorvaneViewModel &model) {
                if (!task.isCancelled())
                    model.m_inventoryEnrichmentTask.reset();
            });
        });
}

// A sized record keeps its bundle URL, and only that tells it apart from another copy of
// the same application (one identifier, two bundles).
void KorvaneViewModel::applySizedRecord(const AppRecord &record)
{
    // The selected application is refreshed too, so a detail view showing it gets its new size.
    replaceAppRecord(record);
    if (m_selectedApp &&
        AppRecordIdentity::bundleKey(m_selectedApp->url()) == AppRecordIdentity::bundleKey(record.url()))
        setSelectedApp(record);
}

// A record whose bundle has left the list (removed meanwhile) changes nothing.
void KorvaneViewModel::replaceAppRecord(const AppRecord &record)
{
    // Looked up by bundle key, so a record for a bundle no longer listed returns -1 here and is
    // dropped.
    const qsizetype index = m_appIndexOfURL.value(AppRecordIdentity::bundleKey(record.url()), -1);
    if (index < 0)
        return;
    // An identical record emits nothing and touches no model.
    if (m_apps[index] == record)
        return;
    // A sized record keeps its identity and what the search reads, so only its row changes;
    // anything else filters the list again.
    const QString query = m_searchText.trimmed();
    // For example, a record that only gains a size keeps its id and its search match, so only one
    // row in each model is replaced; a change of id or of search match rebuilds the filtered list.
    const bool sameRow = m_apps[index].id() == record.id() &&
                         matchesSearch(m_apps[index], query) == matchesSearch(record, query);
    // Replaced in place, so m_apps changes without going through setApps and its index rebuild.
    m_apps[index] = record; // the same bundle: its row in the index stays
    emit appsChanged();
    // Falls back to replacing every row when the model finds no row for this record.
    if (!m_appsModel->replaceRow(record))
        m_appsModel->replaceRows(m_apps);
    if (sameRow) {
        m_filteredAppsModel->replaceRow(record);
        emit filteredAppsChanged();
    } else {
        updateFilteredApps();
    }
}

void KorvaneViewModel::dropApps(const QSet<QString> &bundleKeys)
{
    // An empty set changes nothing and emits nothing.
    if (bundleKeys.isEmpty())
        return;
    QList<AppRecord> apps = m_apps;
    apps.removeIf([&bundleKeys](const AppRecord &app) {
        return bundleKeys.contains(AppRecordIdentity::bundleKey(app.url()));
    });
    // setApps is called only when some row was removed, so a check that finds every bundle present
    // emits nothing.
    if (apps.size() != m_apps.size())
        setApps(apps);
}

// One existence test per listed bundle; thousands of them stay off the main thread, and
// nothing is listed again.
void KorvaneViewModel::dropAppsGoneFromDisk()
{
    if (m_appPresenceTask)
        m_appPresenceTask->cancel();
    // With no listed applications there is nothing to test; a previous check is still cancelled.
    if (m_apps.isEmpty())
        return;
    m_appPresenceTask = BackgroundTask::detached(
        BackgroundTask::Priority::utility,
        [apps = unsharedCopy(m_apps), self = QPointer(this)](const BackgroundTask &task) {
            // The existence tests run on the background task against a copy of the list taken when
            // the check started.
            const std::shared_ptr<FileManager> files = FileManager::defaultManager();
            QSet<QString> gone;
            for (const AppRecord &app : apps) {
                if (task.isCancelled())
                    return;
                // A bundle is dropped only when its path no longer exists; rows added after the
                // copy are never tested.
                if (!files->fileExists(app.url().toLocalFile()))
                    gone.insert(AppRecordIdentity::bundleKey(app.url()));
            }
            applyOnMainThread(self, [task, gone](KorvaneViewModel &model) {
                if (task.isCancelled())
                    return;
                // The task pointer is reset before the drop, and only when this check was not
                // cancelled by a newer one.
                model.m_appPresenceTask.reset();
                model.dropApps(gone);
            });
        });
}

// Navigation and scans.

void KorvaneViewModel::showDropMode()
{
    // Cancelled without the "Scan canceled." message, since the status is set to Ready below.
    cancelActiveScan(false);
    setMode(KorvaneMode::drop);
    setScanResult(std::nullopt);
    setSelectedApp(std::nullopt);
    setSelectedCandidateIDs({});
    setZapPlan(std::nullopt);
    setLastCleanupSession(std::nullopt);
    setStatusMessage(readyText);
    // An event held back by a cleanup's outcome is offered once the user has left it.
    handleDeferredSmartDeleteEvents();
}

void KorvaneViewModel::showAppBrowser()
{
    cancelActiveScan(false);
    setMode(KorvaneMode::apps);
    // An empty list loads only when no load is running; otherwise the status shows the load in
    // progress or the prompt.
    if (m_apps.isEmpty() && !m_isInventoryLoading)
        startInventoryLoad();
    else
        setStatusMessage(m_isInventoryLoading ? loadingAppsText : QStringLiteral("Choose an app to inspect."));
    handleDeferredSmartDeleteEvents();
}

void KorvaneViewModel::scan(const AppRecord &app)
{
    // The previous scan is cancelled first and its identifier cleared, so its late result fails
    // isActiveScan and is ignored.
    cancelActiveScan(false);
    // A fresh identifier per scan ties each posted result to the scan that produced it.
    const QUuid scanID = QUuid::createUuid();
    const auto token = std::make_shared<CancellationToken>();
    // Stored before the task starts, so the finish methods can tell this scan from any earlier
    // one.
    m_activeScanID = scanID;
    m_scanCancellationToken = token;

    setSelectedApp(app);
    setScanResult(std::nullopt);
    setSelectedCandidateIDs({});
    setZapPlan(std::nullopt);
    setLastCleanupSession(std::nullopt);
    setMode(KorvaneMode::results);
    setIsScanning(true);
    updateBusyState();
    setStatusMessage(QStringLiteral("Scanning ") + app.name() + QStringLiteral("\u2026"));

    // The scan runs at user-initiated priority, ahead of the utility-priority inventory and
    // leftover tasks.
    m_scanTask = BackgroundTask::detached(
        BackgroundTask::Priority::userInitiated,
        [scanner = m_scanner, homebrew = m_homebrewService, settings = m_settings, app, token, scanID,
         self = QPointer(this)](const BackgroundTask &task) {
            // Either the scan's own token, cancelled by cancelActiveScan, or the task, cancelled
            // in the destructor, stops the scan.
            const auto isCancelled = [&] { return token->isCancelled() || task.isCancelled(); };
            try {
                const ScanResult result = scanner->scan(ScanRequest(app, true), isCancelled);
                // A scan that returns normally after cancellation is routed through the same
                // cancelled path as one that threw.
                if (isCancelled())
                    throw CancellationError();
                std::optional<HomebrewZapPlan> plan;
                // The Homebrew lookup runs only when the copied settings enable it; otherwise the
                // zap plan stays empty.
                if (settings.homebrewIntegrationEnabled)
                    plan = homebrew->zapPlan(app, homebrewLookupTimeoutSeconds);
                applyOnMainThread(self, [scanID, result, plan](KorvaneViewModel &model) {
                    model.finishScan(scanID, result, plan);
                });
            } catch (const CancellationError &) {
                // All three outcomes post with the scan identifier; the finish methods ignore any
                // that no longer match.
                applyOnMainThread(self, [scanID](KorvaneViewModel &model) { model.finishCancelledScan(scanID); });
            } catch (const std::exception &error) {
                // The error is turned into text on the background task, so only a string crosses
                // to the main thread.
                applyOnMainThread(self, [scanID, app, description = PlatformError::describe(error)](KorvaneViewModel &model) {
                    model.finishFailedScan(scanID, app, description);
                });
            }
        });
}

void KorvaneViewModel::cancelScan()
{
    cancelActiveScan(true);
}

void KorvaneViewModel::cancelActiveScan(bool updateStatus)
{
    // Both the token and the task are cancelled, since the scan checks either one.
    if (m_scanCancellationToken)
        m_scanCancellationToken->cancel();
    if (m_scanTask)
        m_scanTask->cancel();
    m_scanTask.reset();
    m_scanCancellationToken.reset();
    // Clearing the identifier makes a result already on its way to the main thread a no-op.
    m_activeScanID.reset();
    setIsScanning(false);
    updateBusyState();
    if (updateStatus)
        setStatusMessage(scanCanceledText);
}

bool KorvaneViewModel::isActiveScan(const QUuid &scanID) const
{
    // False when no scan is active, so a result arriving after cancelScan or showDropMode is
    // dropped.
    return m_activeScanID && *m_activeScanID == scanID;
}

// The common end of a scan's three outcomes; the identifier stays active.
void KorvaneViewModel::endScanRun()
{
    // The identifier is left set, so a result that arrives later with the same identifier is still
    // accepted.
    setIsScanning(false);
    m_scanTask.reset();
    m_scanCancellationToken.reset();
    updateBusyState();
}

void KorvaneViewModel::finishScan(const QUuid &scanID, const ScanResult &result,
                                  const std::optional<HomebrewZapPlan> &zapPlan)
{
    // A result from a superseded or cancelled scan changes nothing.
    if (!isActiveScan(scanID))
        return;
    setScanResult(result);
    // The selection starts from the scanner's defaults, replacing whatever was selected before the
    // scan.
    setSelectedCandidateIDs(defaultSelection(result));
    setZapPlan(zapPlan);
    endScanRun();
    const qsizetype count = result.candidates().size();
    setStatusMessage(QStringLiteral("Scanned ") + result.app().name() + QStringLiteral(": ") +
                     QString::number(count) + QStringLiteral(" related item") + plural(count) +
                     QStringLiteral(" found."));
}

void KorvaneViewModel::finishCancelledScan(const QUuid &scanID)
{
    if (!isActiveScan(scanID))
        return;
    endScanRun();
    setStatusMessage(scanCanceledText);
}

void KorvaneViewModel::finishFailedScan(const QUuid &scanID, const AppRecord &app,
                                        const QString &errorDescription)
{
    // A failed scan clears any result and selection left from before the scan.
    if (!isActiveScan(scanID))
        return;
    setScanResult(std::nullopt);
    setSelectedCandidateIDs({});
    endScanRun();
    setStatusMessage(QStringLiteral("Could not scan ") + app.name() + QStringLiteral(": ") + errorDescription);
}

void KorvaneViewModel::handleDroppedURL(const QUrl &url)
{
    // Only an existing local bundle can be scanned; one gone since (a Smart Delete event's
    // bundle emptied from the Trash) has no record.
    const QUrl appURL = appURLFromDrop(url);
    // The bundle must be a local file that exists; for anything else no record is read and the
    // drop is refused.
    std::optional<AppRecord> record =
        url.isLocalFile() && FileManager::defaultManager()->fileExists(appURL.toLocalFile())
            ? m_inventory->record(appURL, false)
            : std::nullopt;
    // The refusal only sets the status; the mode and any running scan stay as they were.
    if (!record) {
        setStatusMessage(QStringLiteral("Drop a .app bundle to scan it."));
        return;
    }
    // A bundle in the Trash is scanned, but it is not an installed application.
    if (!Trash(homePath()).holds(record->url().toLocalFile())) {
        // One bundle, one row, whichever link led to it: a listed bundle is scanned under
        // its row's URL, a new one is listed under its real place.
        const std::optional<QString> place = UrlPath::realPlace(record->url().toLocalFile());
        // A listed bundle reached through another path is re-read at its row's URL, so one bundle
        // keeps one row; the dropped record stands if that read fails.
        if (const qsizetype listed = listedIndexOfBundle(*record, place); listed >= 0) {
            if (m_apps[listed].url() != record->url())
                record = m_inventory->record(m_apps[listed].url(), false).value_or(*record);
        } else {
            // An unlisted bundle reached through a link is read at its real place when that place
            // has another key, so the new row shows where the bundle lives.
            if (place && AppRecordIdentity::bundleKey(QUrl::fromLocalFile(*place)) !=
                             AppRecordIdentity::bundleKey(record->url()))
                record = m_inventory->record(QUrl::fromLocalFile(*place), false).value_or(*record);
            // Appended under the resolved record before the scan starts, so the new row is in the
            // list when the user returns to the browser.
            appendApp(*record);
        }
    }
    // scan sets the selected application as well; a bundle in the Trash is scanned without ever
    // being listed.
    setSelectedApp(record);
    scan(*record);
}

// The row of the record's bundle: by its URL or its real place, else a row of the same
// bundle identifier (read from the same Info.plist) whose real place is the record's; only
// those rows have their links resolved here, on the main thread. -1 when there is none.
qsizetype KorvaneViewModel::listedIndexOfBundle(const AppRecord &record, const std::optional<QString> &realPlace) const
{
    // The cheapest test first: the record's own URL key in the index.
    if (const qsizetype index = m_appIndexOfURL.value(AppRecordIdentity::bundleKey(record.url()), -1); index >= 0)
        return index;
    if (!realPlace)
        return -1;
    // Then the key of the resolved real place, for a bundle dropped through a link to a listed
    // row.
    const QString realKey = AppRecordIdentity::bundleKey(QUrl::fromLocalFile(*realPlace));
    if (const qsizetype index = m_appIndexOfURL.value(realKey, -1); index >= 0)
        return index;
    // The last tier compares bundle identifiers, so a record without one cannot match there.
    if (!record.bundleIdentifier())
        return -1;
    // Canonicalized once here and compared with each candidate row's canonical real place.
    const QString place = UnicodeText::canonical(*realPlace);
    for (qsizetype index = 0; index < m_apps.size(); ++index) {
        const AppRecord &app = m_apps[index];
        if (app.bundleIdentifier() != record.bundleIdentifier())
            continue;
        // Real places are resolved only for rows with the record's bundle identifier, which keeps
        // this main-thread loop short.
        const std::optional<QString> appPlace = UrlPath::realPlace(app.url().toLocalFile());
        if (appPlace && UnicodeText::canonical(*appPlace) == place)
            return index;
    }
    return -1;
}

void KorvaneViewModel::appendApp(const AppRecord &record)
{
    // The copy is sorted by a case-insensitive collator; a stable sort keeps rows with equal names
    // in their previous order, with the new row after them.
    QList<AppRecord> apps = m_apps;
    apps.append(record);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The order matches a name sort such as "alpha" before "Beta", whatever the case of the first
    // letter.
    std::stable_sort(apps.begin(), apps.end(), [&collator](const AppRecord &a, const AppRecord &b) {
        return collator.compare(a.name(), b.name()) < 0;
    });
    setApps(apps);
    // The new row is sized like the listed ones; a running load sizes its own list.
    if (!m_isInventoryLoading)
        startInventoryEnrichment(m_apps);
}

void KorvaneViewModel::toggleSelection(const FileCandidate &candidate, bool isSelected)
{
    // Works on a copy so setSelectedCandidateIDs can compare it with the current set and emit only
    // on a change.
    QSet<QString> ids = m_selectedCandidateIDs;
    if (isSelected)
        ids.insert(candidate.id());
    else
        ids.remove(candidate.id());
    setSelectedCandidateIDs(ids);
}

void KorvaneViewModel::selectDefaults()
{
    // Without a scan result both this and selectAllRemovable change nothing.
    if (m_scanResult)
        setSelectedCandidateIDs(defaultSelection(*m_scanResult));
}

void KorvaneViewModel::selectAllRemovable()
{
    if (m_scanResult)
        setSelectedCandidateIDs(unblockedIDs(m_scanResult->candidates()));
}

void KorvaneViewModel::revealCandidate(const FileCandidate &candidate)
{
    // Reveals the single candidate's URL in the file viewer.
    m_fileRevealer->revealInFileViewer({candidate.url()});
}

// Orphan scans.

void KorvaneViewModel::showAdvanced(AdvancedDestination destination)
{
    // A leftover scan starts on its own only when there are no groups and none is running, so a
    // scan that found no groups runs again on each visit.
    if (destination == AdvancedDestination::leftovers && m_orphanGroups.isEmpty() && !m_isOrphanScanRunning)
        scanOrphans();
    setAdvancedDestination(destination);
}

void KorvaneViewModel::scanOrphans()
{
    // Cancelled without a message, since the leftover scanning text is set below.
    cancelActiveOrphanScan(false);
    // Cleared up front so ids from the old groups are not counted while the new scan runs.
    setSelectedOrphanCandidateIDs({});
    const QUuid scanID = QUuid::createUuid();
    const auto token = std::make_shared<CancellationToken>();
    m_activeOrphanScanID = scanID;
    m_orphanScanCancellationToken = token;
    setIsOrphanScanRunning(true);
    updateBusyState();
    setStatusMessage(scanningLeftoversText);

    // The task gets a copy of the listed applications as they are now; rows changed later do not
    // affect this scan.
    m_orphanScanTask = BackgroundTask::detached(
        BackgroundTask::Priority::utility,
        [scanner = m_scanner, installedApps = unsharedCopy(m_apps), token, scanID,
         self = QPointer(this)](const BackgroundTask &task) {
            const auto isCancelled = [&] { return token->isCancelled() || task.isCancelled(); };
            try {
                // A scan that returns normally after cancellation is routed through the same
                // cancelled path as one that threw.
                const QList<OrphanGroup> groups = scanner->findOrphans(installedApps, isCancelled);
                if (isCancelled())
                    throw CancellationError();
                applyOnMainThread(self, [scanID, groups](KorvaneViewModel &model) {
                    model.finishOrphanScan(scanID, groups);
                });
            } catch (const CancellationError &) {
                applyOnMainThread(self, [scanID](KorvaneViewModel &model) {
                    model.finishCancelledOrphanScan(scanID);
                });
            } catch (const std::exception &error) {
                applyOnMainThread(self, [scanID, description = PlatformError::describe(error)](KorvaneViewModel &model) {
                    model.finishFailedOrphanScan(scanID, description);
                });
            }
        });
}

void KorvaneViewModel::cancelActiveOrphanScan(bool updateStatus)
{
    if (m_orphanScanCancellationToken)
        m_orphanScanCancellationToken->cancel();
    if (m_orphanScanTask)
        m_orphanScanTask->cancel();
    // Clearing the identifier makes any result already on its way to the main thread a no-op.
    m_orphanScanTask.reset();
    m_orphanScanCancellationToken.reset();
    m_activeOrphanScanID.reset();
    setIsOrphanScanRunning(false);
    updateBusyState();
    if (updateStatus)
        setStatusMessage(orphanScanCanceledText);
}

bool KorvaneViewModel::isActiveOrphanScan(const QUuid &scanID) const
{
    return m_activeOrphanScanID && *m_activeOrphanScanID == scanID;
}

void KorvaneViewModel::endOrphanScanRun()
{
    setIsOrphanScanRunning(false);
    m_orphanScanTask.reset();
    m_orphanScanCancellationToken.reset();
    // Unlike endScanRun, this also clears the identifier, so a second result for the same scan is
    // ignored.
    m_activeOrphanScanID.reset();
    updateBusyState();
}

void KorvaneViewModel::finishOrphanScan(const QUuid &scanID, const QList<OrphanGroup> &groups)
{
    if (!isActiveOrphanScan(scanID))
        return;
    // Setting the groups signals the orphan selection and summary texts; the selection is then
    // emptied because its ids belonged to the old groups.
    setOrphanGroups(groups);
    setSelectedOrphanCandidateIDs({});
    // Recorded in UTC; the summary text says only "scanned just now" once any completion time is
    // set.
    setOrphanScanCompletedAt(QDateTime::currentDateTimeUtc());
    endOrphanScanRun();
    const qsizetype count = groups.size();
    setStatusMessage(QStringLiteral("Leftover scan found ") + QString::number(count) +
                     QStringLiteral(" orphan group") + plural(count) + QStringLiteral("."));
}

void KorvaneViewModel::finishCancelledOrphanScan(const QUuid &scanID)
{
    if (!isActiveOrphanScan(scanID))
        return;
    endOrphanScanRun();
    setStatusMessage(orphanScanCanceledText);
}

void KorvaneViewModel::finishFailedOrphanScan(const QUuid &scanID, const QString &errorDescription)
{
    if (!isActiveOrphanScan(scanID))
        return;
    endOrphanScanRun();
    setStatusMessage(QStringLiteral("Could not scan leftovers: ") + errorDescription);
}

void KorvaneViewModel::toggleOrphanSelection(const FileCandidate &candidate, bool isSelected)
{
    // A blocked candidate cannot be selected or deselected one by one, matching the unblocked-only
    // group and select-all paths.
    if (candidate.isBlocked())
        return;
    QSet<QString> ids = m_selectedOrphanCandidateIDs;
    if (isSelected)
        ids.insert(candidate.id());
    else
        ids.remove(candidate.id());
    setSelectedOrphanCandidateIDs(ids);
}

void KorvaneViewModel::selectAllOrphans()
{
    // Replaces the selection with every unblocked orphan candidate across all groups.
    setSelectedOrphanCandidateIDs(unblockedIDs(orphanCandidates()));
}

bool KorvaneViewModel::isOrphanGroupSelected(const OrphanGroup &group) const
{
    // Only unblocked candidates count, so a group of only blocked items is never shown as
    // selected.
    const QSet<QString> ids = unblockedIDs(group.candidates());
    // True only when the group has some unblocked candidate and every one of them is selected.
    return !ids.isEmpty() && m_selectedOrphanCandidateIDs.contains(ids);
}

void KorvaneViewModel::toggleOrphanGroupSelection(const OrphanGroup &group, bool isSelected)
{
    QSet<QString> ids = m_selectedOrphanCandidateIDs;
    // Only the group's unblocked ids are added or removed; selections in other groups stay as they
    // were.
    const QSet<QString> groupIDs = unblockedIDs(group.candidates());
    if (isSelected)
        ids.unite(groupIDs);
    else
        ids.subtract(groupIDs);
    setSelectedOrphanCandidateIDs(ids);
}

void KorvaneViewModel::revealFirstSelectedOrphan()
{
    // Reveals the first selected candidate in group order.
    QList<FileCandidate> candidates = selectedOrphanCandidates();
    // With nothing selected, the first orphan candidate of all is revealed instead; with no
    // groups, nothing is revealed.
    if (candidates.isEmpty())
        candidates = orphanCandidates();
    if (!candidates.isEmpty())
        m_fileRevealer->revealInFileViewer({candidates.first().url()});
}
