#pragma once

#include "controller/AdvancedDestination.h"
#include "controller/AppListModel.h"
#include "controller/BackgroundTask.h"
#include "controller/CancellationToken.h"
#include "controller/CandidateListModel.h"
#include "controller/CleanupSessionListModel.h"
#include "controller/CleanupIssueListModel.h"
#include "controller/HistoryRecorder.h"
#include "controller/KorvaneMode.h"
#include "controller/OrphanGroupListModel.h"
#include "model/CleanupSession.h"
#include "model/HomebrewZapPlan.h"
#include "model/KorvaneSettings.h"
#include "model/OrphanGroup.h"
#include "model/ScanResult.h"
#include "permissions/FullDiskAccessStatus.h"
#include "smartdelete/SmartDeleteEvent.h"
#include "smartdelete/SmartDeleteServiceStatus.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

class AdminTrashProviding;
class AppInventory;
class CleanupRunMode;
class AppScanner;
class CleanupService;
class FileRevealing;
class FullDiskAccessChecking;
class HistoryStore;
class HomebrewService;
class SettingsStore;
class SmartDeleteEventStore;
class SmartDeleteServiceManaging;
class UrlOpening;

// The controller of the main window and the settings window: every piece of user-interface
// state, published as notified properties, and every long operation, run on background
// tasks whose results are applied here on the main thread while they are still current.
// Lives on the main thread; views read it and call its operations.
class KorvaneViewModel : public QObject {
    Q_OBJECT

    // Published state. The views read optionals as a value or null, lists of records as
    // arrays of records (KorvaneViewModelViews.cpp); C++ callers use the typed accessors.
    Q_PROPERTY(KorvaneModes::KorvaneMode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QVariant advancedDestination READ advancedDestinationValue
               WRITE setAdvancedDestinationValue NOTIFY advancedDestinationChanged)
    Q_PROPERTY(QVariantList apps READ appValues NOTIFY appsChanged)
    Q_PROPERTY(QVariant selectedApp READ selectedAppValue WRITE setSelectedAppValue
               NOTIFY selectedAppChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QVariant scanResult READ scanResultValue NOTIFY scanResultChanged)
    Q_PROPERTY(QSet<QString> selectedCandidateIDs READ selectedCandidateIDs
               WRITE setSelectedCandidateIDs NOTIFY selectedCandidateIDsChanged)
    Q_PROPERTY(QSet<QString> selectedOrphanCandidateIDs READ selectedOrphanCandidateIDs
               WRITE setSelectedOrphanCandidateIDs NOTIFY selectedOrphanCandidateIDsChanged)
    Q_PROPERTY(QVariant lastCleanupSession READ lastCleanupSessionValue NOTIFY lastCleanupSessionChanged)
    Q_PROPERTY(QVariantList history READ historyValues NOTIFY historyChanged)
    Q_PROPERTY(KorvaneSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList orphanGroups READ orphanGroupValues NOTIFY orphanGroupsChanged)
    Q_PROPERTY(QVariant zapPlan READ zapPlanValue NOTIFY zapPlanChanged)
    Q_PROPERTY(QVariant statusMessage READ statusMessageValue NOTIFY statusMessageChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isInventoryLoading READ isInventoryLoading NOTIFY isInventoryLoadingChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool isOrphanScanRunning READ isOrphanScanRunning NOTIFY isOrphanScanRunningChanged)
    Q_PROPERTY(QVariant orphanScanCompletedAt READ orphanScanCompletedAtValue
               NOTIFY orphanScanCompletedAtChanged)
    Q_PROPERTY(bool isCleanupRunning READ isCleanupRunning NOTIFY isCleanupRunningChanged)
    Q_PROPERTY(QString cleanupStatusText READ cleanupStatusText NOTIFY cleanupStatusTextChanged)
    Q_PROPERTY(SmartDeleteServiceStatus::Case smartDeleteStatus READ smartDeleteStatus
               NOTIFY smartDeleteStatusChanged)
    Q_PROPERTY(FullDiskAccessStatuses::FullDiskAccessStatus fullDiskAccessStatus READ fullDiskAccessStatus
               NOTIFY fullDiskAccessStatusChanged)

    // Derived values, computed on every read and notified when an input changes.
    Q_PROPERTY(QVariantList filteredApps READ filteredAppValues NOTIFY filteredAppsChanged)
    Q_PROPERTY(QVariantList selectedCandidates READ selectedCandidateValues NOTIFY candidateSelectionChanged)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY candidateSelectionChanged)
    Q_PROPERTY(QString selectedItemSummary READ selectedItemSummary NOTIFY candidateSelectionChanged)
    Q_PROPERTY(QVariant removalWarningText READ removalWarningTextValue NOTIFY candidateSelectionChanged)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY resultSummaryChanged)
    Q_PROPERTY(QString resultSizeText READ resultSizeText NOTIFY resultSummaryChanged)
    Q_PROPERTY(QVariantList orphanCandidates READ orphanCandidateValues NOTIFY orphanGroupsChanged)
    Q_PROPERTY(QVariantList selectedOrphanCandidates READ selectedOrphanCandidateValues
               NOTIFY orphanSelectionChanged)
    Q_PROPERTY(qint64 selectedOrphanBytes READ selectedOrphanBytes NOTIFY orphanSelectionChanged)
    // Whether any leftover is selected, without making the list of them.
    Q_PROPERTY(bool hasOrphanSelection READ hasOrphanSelection NOTIFY orphanSelectionChanged)
    Q_PROPERTY(QString orphanSelectionSummary READ orphanSelectionSummary NOTIFY orphanSelectionChanged)
    Q_PROPERTY(bool canSelectAllOrphans READ canSelectAllOrphans NOTIFY orphanSelectionChanged)
    Q_PROPERTY(QString orphanScanSummaryText READ orphanScanSummaryText
               NOTIFY orphanScanSummaryTextChanged)

    // The lists the views show, as models updated row by row.
    Q_PROPERTY(AppListModel *filteredAppsModel READ filteredAppsModel CONSTANT)
    Q_PROPERTY(CandidateListModel *candidatesModel READ candidatesModel CONSTANT)
    Q_PROPERTY(OrphanGroupListModel *orphanGroupsModel READ orphanGroupsModel CONSTANT)
    Q_PROPERTY(AppListModel *appsModel READ appsModel CONSTANT)
    Q_PROPERTY(CleanupSessionListModel *historyModel READ historyModel CONSTANT)
    Q_PROPERTY(CleanupIssueListModel *cleanupIssuesModel READ cleanupIssuesModel CONSTANT)

public:
    // Builds the controller over its collaborators; nothing is read or started yet.
    KorvaneViewModel(std::shared_ptr<AppInventory> inventory, std::shared_ptr<AppScanner> scanner,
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
                     std::shared_ptr<UrlOpening> urlOpener, QObject *parent = nullptr);
    // Cancels every running task; their results are then dropped. Waits for the history
    // writes queued so far, so that no recorded session is lost.
    ~KorvaneViewModel() override;

    KorvaneMode mode() const { return m_mode; }
    const std::optional<AdvancedDestination> &advancedDestination() const { return m_advancedDestination; }
    const QList<AppRecord> &apps() const { return m_apps; }
    const std::optional<AppRecord> &selectedApp() const { return m_selectedApp; }
    const QString &searchText() const { return m_searchText; }
    const std::optional<ScanResult> &scanResult() const { return m_scanResult; }
    const QSet<QString> &selectedCandidateIDs() const { return m_selectedCandidateIDs; }
    const QSet<QString> &selectedOrphanCandidateIDs() const { return m_selectedOrphanCandidateIDs; }
    const std::optional<CleanupSession> &lastCleanupSession() const { return m_lastCleanupSession; }
    const QList<CleanupSession> &history() const { return m_history; }
    const KorvaneSettings &settings() const { return m_settings; }
    const QList<OrphanGroup> &orphanGroups() const { return m_orphanGroups; }
    const std::optional<HomebrewZapPlan> &zapPlan() const { return m_zapPlan; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    bool isBusy() const { return m_isBusy; }
    bool isInventoryLoading() const { return m_isInventoryLoading; }
    bool isScanning() const { return m_isScanning; }
    bool isOrphanScanRunning() const { return m_isOrphanScanRunning; }
    const std::optional<QDateTime> &orphanScanCompletedAt() const { return m_orphanScanCompletedAt; }
    bool isCleanupRunning() const { return m_isCleanupRunning; }
    const QString &cleanupStatusText() const { return m_cleanupStatusText; }
    SmartDeleteServiceStatus smartDeleteStatus() const { return m_smartDeleteStatus; }
    FullDiskAccessStatus fullDiskAccessStatus() const { return m_fullDiskAccessStatus; }

    // Written by the views (the sheet binding, the browser row, the search field, the
    // "None" buttons and the settings toggles).
    void setAdvancedDestination(const std::optional<AdvancedDestination> &destination);
    void setSelectedApp(const std::optional<AppRecord> &app);
    void setSearchText(const QString &text);
    void setSelectedCandidateIDs(const QSet<QString> &ids);
    void setSelectedOrphanCandidateIDs(const QSet<QString> &ids);
    void setSettings(const KorvaneSettings &settings);

    QList<AppRecord> filteredApps() const;
    QList<FileCandidate> selectedCandidates() const;
    qint64 selectedBytes() const;
    QString selectedItemSummary() const;
    std::optional<QString> removalWarningText() const;
    QString resultTitle() const;
    QString resultSizeText() const;
    QList<FileCandidate> orphanCandidates() const;
    QList<FileCandidate> selectedOrphanCandidates() const;
    qint64 selectedOrphanBytes() const;
    QString orphanSelectionSummary() const;
    // Some unblocked leftover is not selected yet.
    bool canSelectAllOrphans() const;
    bool hasOrphanSelection() const { return !selectedOrphanCandidates().isEmpty(); }
    QString orphanScanSummaryText() const;

    // The QML forms of the published state (KorvaneViewModelViews.cpp).
    QVariant advancedDestinationValue() const;
    void setAdvancedDestinationValue(const QVariant &destination);
    QVariantList appValues() const;
    QVariant selectedAppValue() const;
    void setSelectedAppValue(const QVariant &app);
    QVariant scanResultValue() const;
    QVariant lastCleanupSessionValue() const;
    QVariantList historyValues() const;
    QVariantList orphanGroupValues() const;
    QVariant zapPlanValue() const;
    QVariant statusMessageValue() const;
    QVariant orphanScanCompletedAtValue() const;
    QVariantList filteredAppValues() const;
    QVariantList selectedCandidateValues() const;
    QVariant removalWarningTextValue() const;
    QVariantList orphanCandidateValues() const;
    QVariantList selectedOrphanCandidateValues() const;

    AppListModel *filteredAppsModel() const { return m_filteredAppsModel; }
    CandidateListModel *candidatesModel() const { return m_candidatesModel; }
    OrphanGroupListModel *orphanGroupsModel() const { return m_orphanGroupsModel; }
    AppListModel *appsModel() const { return m_appsModel; }
    CleanupSessionListModel *historyModel() const { return m_historyModel; }
    CleanupIssueListModel *cleanupIssuesModel() const { return m_cleanupIssuesModel; }

    // Lists the installed applications again, then fills in their sizes one by one.
    Q_INVOKABLE void startInventoryLoad();

    Q_INVOKABLE void showDropMode();
    Q_INVOKABLE void showAppBrowser();
    Q_INVOKABLE void scan(const AppRecord &app);
    Q_INVOKABLE void cancelScan();
    // Scans the application bundle named by, or enclosing, a dropped or opened URL.
    Q_INVOKABLE void handleDroppedURL(const QUrl &url);
    Q_INVOKABLE void toggleSelection(const FileCandidate &candidate, bool isSelected);
    Q_INVOKABLE void selectDefaults();
    Q_INVOKABLE void selectAllRemovable();
    // Shows one candidate in the file viewer, as a result row's reveal button does.
    Q_INVOKABLE void revealCandidate(const FileCandidate &candidate);

    Q_INVOKABLE void showAdvanced(AdvancedDestination destination);
    Q_INVOKABLE void scanOrphans();
    Q_INVOKABLE void toggleOrphanSelection(const FileCandidate &candidate, bool isSelected);
    Q_INVOKABLE void selectAllOrphans();
    Q_INVOKABLE bool isOrphanGroupSelected(const OrphanGroup &group) const;
    Q_INVOKABLE void toggleOrphanGroupSelection(const OrphanGroup &group, bool isSelected);
    Q_INVOKABLE void revealFirstSelectedOrphan();

    // Cleanup runs and recovery: one run moves the selection through the direct pass and,
    // for application bundles left under the administrator-recovery folder, the
    // administrator move; its merged session is published and recorded once.
    Q_INVOKABLE void moveSelectedToTrash();
    Q_INVOKABLE void moveSelectedOrphansToTrash();
    Q_INVOKABLE void retryFailedCleanup();
    Q_INVOKABLE void moveFailedItemsWithFinder();
    Q_INVOKABLE void revealFirstCleanupIssue();

signals:
    void modeChanged();
    void advancedDestinationChanged();
    void appsChanged();
    void selectedAppChanged();
    void searchTextChanged();
    void scanResultChanged();
    void selectedCandidateIDsChanged();
    void selectedOrphanCandidateIDsChanged();
    void lastCleanupSessionChanged();
    void historyChanged();
    void settingsChanged();
    void orphanGroupsChanged();
    void zapPlanChanged();
    void statusMessageChanged();
    void isBusyChanged();
    void isInventoryLoadingChanged();
    void isScanningChanged();
    void isOrphanScanRunningChanged();
    void orphanScanCompletedAtChanged();
    void isCleanupRunningChanged();
    void cleanupStatusTextChanged();
    void smartDeleteStatusChanged();
    void fullDiskAccessStatusChanged();

    void filteredAppsChanged();
    void candidateSelectionChanged();
    void resultSummaryChanged();
    void orphanSelectionChanged();
    void orphanScanSummaryTextChanged();

private:
    // Writes a published field and emits its signal when the value changes.
    template <typename T>
    bool assign(T &field, const T &value, void (KorvaneViewModel::*changed)());

    void setMode(KorvaneMode mode);
    void setApps(const QList<AppRecord> &apps);
    void updateFilteredApps();
    void setScanResult(const std::optional<ScanResult> &result);
    void setLastCleanupSession(const std::optional<CleanupSession> &session);
    void setOrphanGroups(const QList<OrphanGroup> &groups);
    void setZapPlan(const std::optional<HomebrewZapPlan> &plan);
    void setStatusMessage(const std::optional<QString> &message);
    void setIsInventoryLoading(bool loading);
    void setIsScanning(bool scanning);
    void setIsOrphanScanRunning(bool running);
    void setOrphanScanCompletedAt(const std::optional<QDateTime> &date);
    void updateBusyState();

    void finishInventoryLoad(const QList<AppRecord> &apps);
    void startInventoryEnrichment(const QList<AppRecord> &apps);
    void applySizedRecord(const AppRecord &record);
    void indexAppURLs();
    qsizetype listedIndexOfBundle(const AppRecord &record, const std::optional<QString> &realPlace) const;
    // Adds a row in name order.
    void appendApp(const AppRecord &record);
    void replaceAppRecord(const AppRecord &record);
    // Drops the applications whose bundle the session moved to the Trash.
    void dropMovedApps(const CleanupSession &session);
    // Drops the listed applications with these bundle keys.
    void dropApps(const QSet<QString> &bundleKeys);
    // Tests every listed bundle's place on a background task and drops the ones gone.
    void dropAppsGoneFromDisk();

    void cancelActiveScan(bool updateStatus);
    bool isActiveScan(const QUuid &scanID) const;
    void endScanRun();
    void finishScan(const QUuid &scanID, const ScanResult &result,
                    const std::optional<HomebrewZapPlan> &zapPlan);
    void finishCancelledScan(const QUuid &scanID);
    void finishFailedScan(const QUuid &scanID, const AppRecord &app, const QString &errorDescription);

    void cancelActiveOrphanScan(bool updateStatus);
    bool isActiveOrphanScan(const QUuid &scanID) const;
    void endOrphanScanRun();
    void finishOrphanScan(const QUuid &scanID, const QList<OrphanGroup> &groups);
    void finishCancelledOrphanScan(const QUuid &scanID);
    void finishFailedOrphanScan(const QUuid &scanID, const QString &errorDescription);

    // Cleanup runs and recovery.
    void setIsCleanupRunning(bool running);
    void setCleanupStatusText(const QString &text);
    void startInitialCleanup(const AppRecord &app, const QList<FileCandidate> &candidates);
    void startCleanup(const AppRecord &app, const QList<FileCandidate> &candidates, const CleanupRunMode &mode,
                      bool replacingActiveCleanup);
    void finishCleanup(const QUuid &cleanupID, const CleanupSession &session, const CleanupRunMode &mode);
    void finalizeCleanup(const CleanupSession &session);
    // Queues the session's write into the history file, in place of a stored session of the
    // same identity; the history shows it once written, a failure shows on the status line.
    void recordInHistory(const CleanupSession &session);
    // Hands what a history write or read left to applyHistoryOutcome() on the main thread.
    HistoryRecorder::Done publishingHistoryOutcome();
    void applyHistoryOutcome(const HistoryRecorder::Outcome &outcome);
    static CleanupSession mergedCleanupSession(const CleanupSession &base, const CleanupSession &followUp);
    void pruneResolvedOrphans(const CleanupSession &session);
    // The last session's failed candidates, now the candidate selection; empty (and nothing
    // changed) without a last session or a failed item.
    QList<FileCandidate> selectFailedItemsOfLastSession();

    // Published state.
    KorvaneMode m_mode = KorvaneMode::drop;
    std::optional<AdvancedDestination> m_advancedDestination;
    QList<AppRecord> m_apps;
    QHash<QString, qsizetype> m_appIndexOfURL; // each bundle's first row in m_apps, by bundle key
    std::optional<AppRecord> m_selectedApp;
    QString m_searchText;
    std::optional<ScanResult> m_scanResult;
    QSet<QString> m_selectedCandidateIDs;
    QSet<QString> m_selectedOrphanCandidateIDs;
    std::optional<CleanupSession> m_lastCleanupSession;
    QList<CleanupSession> m_history;
    KorvaneSettings m_settings;
    QList<OrphanGroup> m_orphanGroups;
    std::optional<HomebrewZapPlan> m_zapPlan;
    std::optional<QString> m_statusMessage;
    bool m_isBusy = false;
    bool m_isInventoryLoading = false;
    bool m_isScanning = false;
    bool m_isOrphanScanRunning = false;
    std::optional<QDateTime> m_orphanScanCompletedAt;
    bool m_isCleanupRunning = false;
    QString m_cleanupStatusText = QStringLiteral("Moving items to Trash...");
    SmartDeleteServiceStatus m_smartDeleteStatus = SmartDeleteServiceStatus::unknown;
    FullDiskAccessStatus m_fullDiskAccessStatus = FullDiskAccessStatus::unknown;

    // Collaborators.
    const std::shared_ptr<AppInventory> m_inventory;
    const std::shared_ptr<AppScanner> m_scanner;
    const std::shared_ptr<CleanupService> m_cleanupService;
    const std::shared_ptr<AdminTrashProviding> m_adminTrashProvider;
    const std::shared_ptr<HistoryStore> m_historyStore;
    const std::shared_ptr<SettingsStore> m_settingsStore;
    const std::shared_ptr<HomebrewService> m_homebrewService;
    const std::shared_ptr<SmartDeleteServiceManaging> m_smartDeleteService;
    const std::shared_ptr<SmartDeleteEventStore> m_smartDeleteEventStore;
    const std::shared_ptr<FullDiskAccessChecking> m_fullDiskAccessChecker;
    const QUrl m_adminRecoveryApplicationsDirectory;
    const std::shared_ptr<FileRevealing> m_fileRevealer;
    const std::shared_ptr<UrlOpening> m_urlOpener;

    // List models, children of the controller.
    AppListModel *const m_filteredAppsModel;
    CandidateListModel *const m_candidatesModel;
    OrphanGroupListModel *const m_orphanGroupsModel;
    AppListModel *const m_appsModel;
    CleanupSessionListModel *const m_historyModel;
    CleanupIssueListModel *const m_cleanupIssuesModel;

    // Run state.
    std::optional<BackgroundTask> m_inventoryTask;
    std::optional<BackgroundTask> m_inventoryEnrichmentTask;
    std::optional<BackgroundTask> m_appPresenceTask; // the existence tests of the listed bundles
    std::optional<BackgroundTask> m_scanTask;
    std::optional<QUuid> m_activeScanID;
    std::shared_ptr<CancellationToken> m_scanCancellationToken;
    std::optional<BackgroundTask> m_orphanScanTask;
    std::optional<QUuid> m_activeOrphanScanID;
    std::shared_ptr<CancellationToken> m_orphanScanCancellationToken;

    // Run state of the cleanup runs: the pass whose result will be used.
    std::optional<BackgroundTask> m_cleanupTask;
    std::optional<QUuid> m_activeCleanupID;
    // The history file's writes and reads, one at a time and in order, off the main thread.
    HistoryRecorder m_historyRecorder;

    // Start-up, settings, Smart Delete control and permissions (KorvaneViewModelSettings.cpp).
public:
    // Loads the settings, publishes `storedHistory` (what the history store read, off the main
    // thread, before anything could reach the controller), reads both permissions, then starts
    // the inventory load. Run once, by the composition root.
    void startUp(const QList<CleanupSession> &storedHistory);
    // The same with the history read here, on the calling thread.
    void startUp();

    // The "Refresh Inventory" command: everything start-up reads, read again (the history off
    // the main thread, after the writes queued before it).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void saveSettings();
    Q_INVOKABLE void setSmartDeleteEnabled(bool enabled);
    // Takes the event the Smart Delete helper left, if any, and scans its application,
    // unless one of Korvane's own cleanups moved it there (KorvaneViewModelSmartDelete.cpp).
    Q_INVOKABLE void consumePendingSmartDeleteEvent();
    Q_INVOKABLE void refreshFullDiskAccessStatus();
    Q_INVOKABLE void refreshPermissionStatus();
    Q_INVOKABLE void openFullDiskAccessSettings();
    Q_INVOKABLE void openAutomationSettings();

private:
    void readSettingsAndPermissions();
    // Reads the login item's status afresh and settles the saved switch with it.
    void readSmartDeleteStatus();
    void reconcileSmartDeleteSetting(SmartDeleteServiceStatus status);
    void setSmartDeleteSwitch(bool enabled);
    void saveSettingsDroppingFailure();
    void openSystemSettings(const QString &url);
    void setHistory(const QList<CleanupSession> &history);
    void setSmartDeleteStatus(SmartDeleteServiceStatus status);
    void setFullDiskAccessStatus(FullDiskAccessStatus status);

    // The last event handled, so that one whose file could not be removed is not handled again.
    std::optional<QUuid> m_consumedSmartDeleteEventID;

    // Smart Delete events (KorvaneViewModelSmartDelete.cpp).
    void handleSmartDeleteEvent(const SmartDeleteEvent &event);
    // Handles the events that waited for a running cleanup or for the user to leave its
    // outcome screen, unless they still have to wait.
    void handleDeferredSmartDeleteEvents();
    // The success or cleanup-issues screen is up.
    bool showsCleanupOutcome() const;
    // The event reports a bundle that a session held here moved into the Trash itself.
    bool isOwnTrashMove(const SmartDeleteEvent &event) const;

    // The events taken while a cleanup ran or its outcome was on the screen, in order.
    QList<SmartDeleteEvent> m_deferredSmartDeleteEvents;
    // Every session finished here, also those whose history write has not landed yet.
    QList<CleanupSession> m_sessionsFinishedHere;
};
