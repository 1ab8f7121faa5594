/*
 * Drives a KorvaneViewModel through a ControllerHarness whose Smart Delete service, Full Disk
 * Access probe, URL opener and store files are test doubles: each test sets their answers, seeds
 * files in the harness's support folder, calls a controller operation, then checks the
 * controller's properties, the status texts it showed and the files left on disk. The helpers in
 * the anonymous namespace read and write the settings and pending-event files through the default
 * file manager, not the harness's store files, so a test can see what is really on disk even while
 * the harness refuses the controller's writes. Data-driven tests pair a _data method, whose rows
 * hold inputs and expected outcomes, with a body that fetches one row. cleanup waits for the
 * global thread pool after each test so background work from one test cannot land in the next.
 */
#include "BundleBuilder.h"
#include "ControllerHarness.h"
#include "KorvaneTestMain.h"
#include "PropertyWatcher.h"
#include "SampleRecords.h"
#include "smartdelete/SmartDeleteEventStore.h"
#include "store/HistoryStore.h"
#include "store/SettingsStore.h"

#include <QFile>
#include <QThreadPool>
#include <QTimer>

// The controller's start-up, settings, Smart Delete switch, pending Smart Delete events,
// permission refreshes and System Settings links.

namespace {

using Status = SmartDeleteServiceStatus;

// Compared exactly against statusMessage(), so any wording change in the controller must be copied
// here; loadingApps ends in a single ellipsis character, not three dots.
const QString ready = QStringLiteral("Ready");
const QString loadingApps = QStringLiteral("Loading installed apps\u2026");
// Marker inside expected messages. smartDeleteSwitch swaps it for the text settingsSaveError
// returns, because that text comes from the platform's error and is only known once writes are
// refused.
const QString saveErrorMark = QStringLiteral("<save error>");
// The message handed to the service double's PlatformError; rows expect it after "Smart Delete
// could not be updated: ".
const QString refusal = QStringLiteral("The login item could not be registered.");

// Waits up to hangBoundMs for every task in the global pool, then handles the events those tasks
// queued, so the controller's state is settled before the caller checks it. It returns false on
// timeout, so the caller's QVERIFY fails instead of the test hanging.
bool drainBackgroundWork()
{
    if (!QThreadPool::globalInstance()->waitForDone(hangBoundMs))
        return false;
    QCoreApplication::processEvents();
    return true;
}

QString settingsPath(const ControllerHarness &harness)
{
    return harness.supportPath() + QStringLiteral("/settings.json");
}

// The event file the controller removes once it has handled an event; tests check whether it still
// exists.
QString pendingEventPath(const ControllerHarness &harness)
{
    return harness.supportPath() + QStringLiteral("/smart-delete-event.json");
}

// The settings file's bytes; empty when there is none.
QByteArray settingsFileContents(const ControllerHarness &harness)
{
    // Any open failure, not only a missing file, gives an empty array. startUpReconciles compares
    // these bytes before and after an operation to tell whether the controller rewrote the file.
    QFile file(settingsPath(harness));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeSettingsFile(const ControllerHarness &harness, bool smartDeleteEnabled)
{
    // Only the switch is set; every other field keeps its KorvaneSettings() default. The default
    // file manager ignores the harness's refusedWrites, so seeding works even in tests that refuse
    // writes.
    KorvaneSettings settings;
    settings.smartDeleteEnabled = smartDeleteEnabled;
    SettingsStore(FileManager::defaultManager(), settingsPath(harness)).save(settings);
}

// The Smart Delete switch of the settings file.
bool savedSmartDeleteSwitch(const ControllerHarness &harness)
{
    // Reads through the default file manager, so it shows what is on disk whatever the harness
    // refuses.
    return SettingsStore(FileManager::defaultManager(), settingsPath(harness)).load().smartDeleteEnabled;
}

// What a settings save through the harness's store files fails with now.
QString settingsSaveError(const ControllerHarness &harness)
{
    // Saves default settings through the harness's store files. When refusedWrites covers the
    // support folder, the save throws and this returns the error's localized text. Otherwise the
    // sentinel text matches no expected message, so callers must set refusedWrites first.
    try {
        SettingsStore(harness.storeFiles).save(KorvaneSettings());
    } catch (const PlatformError &error) {
        return error.localizedDescription();
    }
    return QStringLiteral("(the save did not fail)");
}

// The helper program's part: an event for the bundle at `appPath`, named after its file.
void writePendingEvent(const ControllerHarness &harness, const QString &appPath,
                       const QDateTime &detectedAt = QDateTime::currentDateTimeUtc())
{
    // Uses the event store rooted at the support folder, the same place pendingEventPath points
    // to.
    SmartDeleteEventStore store(FileManager::defaultManager(), QUrl::fromLocalFile(harness.supportPath()));
    // A fresh UUID, both optional fields empty, and detectedAt defaulting to now in UTC.
    const SmartDeleteEvent event(QUuid::createUuid(), QUrl::fromLocalFile(appPath), std::nullopt,
                                 std::nullopt, detectedAt);
    // QVERIFY inside a void helper returns only from the helper. A rejected save is recorded as a
    // failure, but the caller goes on running.
    QVERIFY(store.savePendingEventIfNew(event));
}

// Collects every status text the controller shows.
class StatusLog {
public:
    // Each change signal appends the message then current; an empty message (nullopt) is logged as
    // an empty string.
    explicit StatusLog(KorvaneViewModel &model)
    {
        QObject::connect(&model, &KorvaneViewModel::statusMessageChanged, &m_context,
                         [this, &model] { texts.append(model.statusMessage().value_or(QString())); });
    }
    QStringList texts;

private:
    // Receiver context of the connection. Destroying it along with the log disconnects the lambda,
    // so the lambda never writes to a destroyed texts list.
    QObject m_context;
};

} // namespace

// QtTest runs the private slots in declaration order; cleanup() is called after every test
// function.
class KorvaneViewModelSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void startUpRunsInOrder();
    void startUpReconciles_data();
    void startUpReconciles();
    void failedReconciliationSaveIsSilent();
    void reloadLeavesARunningScan();
    void reloadReadsTheHistoryOffTheMainThread();

    void saveSettings_data();
    void saveSettings();
    void smartDeleteSwitch_data();
    void smartDeleteSwitch();

    void pendingEvent_data();
    void pendingEvent();
    void noPendingEventChangesNothing();
    void uncleareableEventIsHandledOnce();
    void ownTrashMoveIsNotScanned_data();
    void ownTrashMoveIsNotScanned();

    void systemSettingsLinks();
    void everyChangeIsNotified();
};

void KorvaneViewModelSettingsTest::cleanup()
{
    // Fails the finished test if background work it started outlives hangBoundMs.
    QVERIFY(drainBackgroundWork());
}

// Start-up with one installed app, one history session, Full Disk Access likely denied and Smart
// Delete not registered. History, settings and both statuses are in place as soon as startUp
// returns; the app list arrives later from the inventory load.
void KorvaneViewModelSettingsTest::startUpRunsInOrder()
{
    ControllerHarness harness;
    harness.addApp(QStringLiteral("Foo"), QStringLiteral("com.foo"));
    const CleanupSession session = SampleRecords::sessionWithEveryStatus();
    HistoryStore(FileManager::defaultManager(), harness.supportPath() + QStringLiteral("/cleanup-history.json"))
        .append(session);
    harness.fullDiskAccess->answer = FullDiskAccessStatus::likelyDenied;
    harness.smartDelete->current = Status::notRegistered;
    KorvaneViewModel &model = *harness.model;
    StatusLog statuses(model);

    // The synchronous part runs before this returns: history and settings are read, statuses are
    // fetched, and Full Disk Access is probed exactly once (checked at 153).
    model.startUp();
    QCOMPARE(model.history(), QList<CleanupSession>{session});
    // No settings file was seeded, so the defaults are loaded.
    QCOMPARE(model.settings(), KorvaneSettings());
    QCOMPARE(model.smartDeleteStatus(), Status::notRegistered);
    QCOMPARE(model.fullDiskAccessStatus(), FullDiskAccessStatus::likelyDenied);
    QCOMPARE(harness.fullDiskAccess->probes, 1);
    // "Ready" is replaced at once by the inventory load.
    QCOMPARE(statuses.texts, (QStringList{ready, loadingApps}));
    QCOMPARE(model.statusMessage(), loadingApps);
    QVERIFY(model.isInventoryLoading());

    // Waits until the background inventory load finishes and the status goes back to Ready.
    QTRY_COMPARE(model.statusMessage(), ready);
    QCOMPARE(model.apps().size(), 1);
    QCOMPARE(model.apps().first().name(), QStringLiteral("Foo"));
    QVERIFY(!model.isInventoryLoading());
    QCOMPARE(settingsFileContents(harness), QByteArray()); // nothing to reconcile, nothing written
}

// Rows for how a load or refresh brings the Smart Delete switch in line with the service status.
// By the rows: enabled or requiresApproval turn the switch on; notRegistered, notFound and
// needsInstall turn it off; unknown keeps it. The file is written only when the switch changes, or
// when there was no file and the result is on. For example, "reload, off while enabled" has the
// file off and the service enabled, so the switch goes on and the file is rewritten.
void KorvaneViewModelSettingsTest::startUpReconciles_data()
{
    QTest::addColumn<int>("saved"); // the settings file's switch; -1: no file
    QTest::addColumn<int>("status");
    // One of startUp, reload or refresh; any other text takes the refresh branch.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("rewritten");

    QTest::newRow("first start, enabled") << -1 << int(Status::enabled) << "startUp" << true << true;
    QTest::newRow("first start, awaiting approval") << -1 << int(Status::requiresApproval) << "startUp" << true << true;
    QTest::newRow("first start, not registered") << -1 << int(Status::notRegistered) << "startUp" << false << false;
    QTest::newRow("first start, unknown") << -1 << int(Status::unknown) << "startUp" << false << false;
    QTest::newRow("start-up, unknown keeps on") << 1 << int(Status::unknown) << "startUp" << true << false;
    QTest::newRow("reload, off while enabled") << 0 << int(Status::enabled) << "reload" << true << true;
    QTest::newRow("reload, on while needing install") << 1 << int(Status::needsInstall) << "reload" << false << true;
    QTest::newRow("reload, agreeing") << 1 << int(Status::requiresApproval) << "reload" << true << false;
    QTest::newRow("refresh, on while not registered") << 1 << int(Status::notRegistered) << "refresh" << false << true;
    QTest::newRow("refresh, on while helper missing") << 1 << int(Status::notFound) << "refresh" << false << true;
    QTest::newRow("refresh, unknown keeps on") << 1 << int(Status::unknown) << "refresh" << true << false;
    QTest::newRow("refresh, unknown keeps off") << 0 << int(Status::unknown) << "refresh" << false << false;
}

void KorvaneViewModelSettingsTest::startUpReconciles()
{
    QFETCH(int, saved);
    QFETCH(int, status);
    QFETCH(QString, operation);
    QFETCH(bool, switchOn);
    QFETCH(bool, rewritten);
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    // With saved at -1, no file is written, so start-up finds none and uses the default switch,
    // which the first-start rows show is off.
    if (saved >= 0)
        writeSettingsFile(harness, saved == 1);
    // Empty when there is no file, so creating the file counts as a rewrite.
    const QByteArray before = settingsFileContents(harness);
    // Columns hold the status as int; it is cast back to Status::Case here and below.
    harness.smartDelete->current = Status::Case(status);

    if (operation == QLatin1String("startUp")) {
        model.startUp();
    } else if (operation == QLatin1String("reload")) {
        model.reload();
        // reload returns while the inventory is still loading, so the status is the loading text.
        QCOMPARE(model.statusMessage(), loadingApps);
    } else {
        // No start-up or reload runs in this branch, so the controller's in-memory settings are
        // set by hand to match the file before the refresh compares them with the service status.
        KorvaneSettings loaded;
        loaded.smartDeleteEnabled = saved == 1;
        model.setSettings(loaded);
        model.refreshPermissionStatus();
        // A refresh shows no status text, even when it rewrites the file.
        QCOMPARE(model.statusMessage(), std::nullopt);
        QCOMPARE(harness.fullDiskAccess->probes, 1);
    }
    QCOMPARE(model.smartDeleteStatus(), Status::Case(status));
    QCOMPARE(model.settings().smartDeleteEnabled, switchOn);
    QCOMPARE(settingsFileContents(harness) != before, rewritten);
    if (rewritten)
        QCOMPARE(savedSmartDeleteSwitch(harness), switchOn);
    // Bringing the switch in line only edits settings; it never registers or unregisters the login
    // item.
    QCOMPARE(harness.smartDelete->registrations + harness.smartDelete->unregistrations, 0);
}

// The file says off and the service reports enabled, but the support folder refuses writes. The
// refresh still turns the switch on in memory, shows nothing, and leaves the file saying off.
void KorvaneViewModelSettingsTest::failedReconciliationSaveIsSilent()
{
    ControllerHarness harness;
    writeSettingsFile(harness, false);
    harness.storeFiles->refusedWrites = {harness.supportPath()};
    harness.smartDelete->current = Status::enabled;
    KorvaneViewModel &model = *harness.model;

    model.refreshPermissionStatus();
    QVERIFY(model.settings().smartDeleteEnabled);
    QCOMPARE(model.statusMessage(), std::nullopt);
    QVERIFY(!savedSmartDeleteSwitch(harness));
}

void KorvaneViewModelSettingsTest::reloadLeavesARunningScan()
{
    ControllerHarness harness;
    const QString bundle = harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar"));
    // The file-access double holds the scanning thread once it reaches this bundle, until
    // gateRelease is released.
    harness.files->gatePath = bundle;
    KorvaneViewModel &model = *harness.model;

    model.scan(harness.record(bundle));
    // Waits until the scan is parked at the gate, so the reload below surely overlaps a running
    // scan.
    QVERIFY(harness.files->gateReached.tryAcquire(1, hangBoundMs));
    // Reload during a scan starts the inventory load but leaves the scan and the results mode
    // alone.
    model.reload();
    QVERIFY(model.isInventoryLoading());
    QVERIFY(model.isScanning());
    QCOMPARE(model.mode(), KorvaneMode::results);
    // The inventory finishes while the scan is still held.
    QTRY_COMPARE(model.statusMessage(), ready);
    QCOMPARE(model.apps().size(), 1);
    // Letting the scan go: its result is kept and its "Scanned Bar: " text replaces Ready.
    harness.files->gateRelease.release();
    QTRY_VERIFY(!model.isScanning());
    QCOMPARE(model.scanResult()->app().name(), QStringLiteral("Bar"));
    QVERIFY(model.statusMessage()->startsWith(QStringLiteral("Scanned Bar: ")));
}

// "Refresh Inventory" with the history read held: the event loop goes on turning and the
// History tab keeps what it showed until the read lands, then shows what the file holds.
void KorvaneViewModelSettingsTest::reloadReadsTheHistoryOffTheMainThread()
{
    ControllerHarness harness;
    const HistoryStore store(FileManager::defaultManager(), harness.supportPath() + QStringLiteral("/cleanup-history.json"));
    const CleanupSession earlier = SampleRecords::sessionWithEveryStatus();
    store.save({earlier});
    KorvaneViewModel &model = *harness.model;
    model.startUp();
    QCOMPARE(model.history(), QList<CleanupSession>{earlier});
    const CleanupSession later = SampleRecords::sessionWithEveryStatus();
    // The file now lists the later session before the earlier one; the final compare checks that
    // order.
    store.save({later, earlier});
    // From here on the history double parks reads until release is released.
    harness.historyFiles->holdReads = true;

    model.reload();
    // Waits until exactly one read is parked, so the checks below run while it is in flight.
    QTRY_COMPARE_WITH_TIMEOUT(harness.historyFiles->inFlight(), 1, hangBoundMs);
    bool fired = false;
    // A 1 ms timer that fires shows the event loop keeps running while the read is held.
    QTimer::singleShot(1, &model, [&] { fired = true; });
    QTRY_VERIFY(fired);
    QCOMPARE(harness.historyFiles->inFlight(), 1);
    QCOMPARE(model.history(), QList<CleanupSession>{earlier});

    harness.historyFiles->holdReads = false;
    harness.historyFiles->release.release();
    // Once released, the list read from the file replaces the old one, in the file's order.
    QTRY_COMPARE_WITH_TIMEOUT(model.history(), (QList<CleanupSession>{later, earlier}), hangBoundMs);
}

// One row writes normally; the other refuses writes to the support folder.
void KorvaneViewModelSettingsTest::saveSettings_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("written") << false;
    QTest::newRow("folder refuses writes") << true;
}

void KorvaneViewModelSettingsTest::saveSettings()
{
    QFETCH(bool, refused);
    ControllerHarness harness;
    if (refused)
        harness.storeFiles->refusedWrites = {harness.supportPath()};
    KorvaneViewModel &model = *harness.model;
    KorvaneSettings edited;
    // Both fields differ from the defaults (smartDeleteSwitch checks that homebrew integration
    // defaults to on), so a default load could not pass for the edited one.
    edited.homebrewIntegrationEnabled = false;
    edited.telemetryEnabled = true;
    model.setSettings(edited);

    model.saveSettings();
    // The edited settings stay in memory whether or not the save worked.
    QCOMPARE(model.settings(), edited);
    if (refused) {
        // The expected text is built from the platform's own error text instead of a hard-coded
        // one; only its ending is pinned below.
        QCOMPARE(model.statusMessage(), QStringLiteral("Settings could not be saved: ") + settingsSaveError(harness));
        QVERIFY(model.statusMessage()->endsWith(QStringLiteral("Permission denied.")));
        // A refused save leaves no settings file at all.
        QVERIFY(!QFile::exists(settingsPath(harness)));
    } else {
        QCOMPARE(model.statusMessage(), std::nullopt);
        QCOMPARE(SettingsStore(FileManager::defaultManager(), settingsPath(harness)).load(), edited);
    }
}

// Rows for switching Smart Delete on or off: the state before, how the service double reacts, and
// what the controller shows, keeps and saves afterwards.
void KorvaneViewModelSettingsTest::smartDeleteSwitch_data()
{
    QTest::addColumn<bool>("savedOn");      // the switch before, in the file and the controller
    QTest::addColumn<int>("before");        // the login item's status before
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("after");         // its status after registering or unregistering; -1: unchanged
    QTest::addColumn<bool>("refused");      // registering or unregistering throws
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("switchOn");     // afterwards, in the controller
    QTest::addColumn<bool>("savedAfter");   // afterwards, in the file
    QTest::addColumn<int>("platformCalls"); // registrations and unregistrations

    // Texts shown after a switch change. Which one appears depends on the service status after the
    // call or on the failure, as the rows pin down.
    const QString approve = QStringLiteral("Approve Korvane in System Settings > General > Login Items & Background Items.");
    const QString notUpdated = QStringLiteral("Smart Delete could not be updated: ");
    const QString disabled = QStringLiteral("Smart Delete helper disabled.");

    QTest::newRow("on, awaiting approval") << false << int(Status::notRegistered) << true << int(Status::requiresApproval)
                                           << false << false << approve << true << true << 1;
    QTest::newRow("on, enabled") << false << int(Status::notRegistered) << true << int(Status::enabled) << false
                                 << false << "Smart Delete watcher is on." << true << true << 1;
    // Registering worked, but the status stays notRegistered, so the switch falls back to off and
    // the file keeps off.
    QTest::newRow("on, platform leaves it off") << false << int(Status::notRegistered) << true
                                                << int(Status::notRegistered) << false << false
                                                << "Smart Delete watcher is off." << false << false << 1;
    // An unknown status after registering keeps the switch on and saves it.
    QTest::newRow("on, status unknown after") << false << int(Status::notRegistered) << true << int(Status::unknown)
                                              << false << false << "Smart Delete watcher status is unavailable."
                                              << true << true << 1;
    // Switching on while already enabled still registers once, with after at -1, so the status
    // stays enabled.
    QTest::newRow("on again while enabled") << true << int(Status::enabled) << true << -1 << false << false
                                            << "Smart Delete watcher is on." << true << true << 1;
    // needsInstall and notFound block switching on before any platform call (0 calls); the switch
    // ends off, even where it had been on.
    QTest::newRow("on, needs install") << false << int(Status::needsInstall) << true << -1 << false << false
                                       << "Move Korvane to Applications and reopen to enable Smart Delete."
                                       << false << false << 0;
    QTest::newRow("on, helper missing, switch was on") << true << int(Status::notFound) << true << -1 << false
                                                       << false
                                                       << "This build does not include the Smart Delete helper."
                                                       << false << false << 0;
    // When registering throws, the switch keeps its previous value (off here, on in the next row)
    // and the message carries the platform's error text.
    QTest::newRow("on, refused") << false << int(Status::notRegistered) << true << -1 << true << false
                                 << notUpdated + refusal << false << false << 1;
    QTest::newRow("on, refused while awaiting approval") << true << int(Status::requiresApproval) << true << -1
                                                         << true << false << notUpdated + refusal << true << true
                                                         << 1;
    // Registration worked and the switch is on in memory, but the file keeps off; the message
    // carries the save error instead.
    QTest::newRow("on, save fails") << false << int(Status::notRegistered) << true << int(Status::requiresApproval)
                                    << false << true << notUpdated + saveErrorMark << true << false << 1;
    QTest::newRow("off") << true << int(Status::enabled) << false << int(Status::notRegistered) << false << false
                         << disabled << false << false << 1;
    // Unregistering leaves the status enabled, so the switch stays on and is saved, while the
    // message still says the helper was disabled.
    QTest::newRow("off, still enabled after") << true << int(Status::enabled) << false << int(Status::enabled)
                                              << false << false << disabled << true << true << 1;
    // Unlike switching on, switching off while needing install still unregisters once.
    QTest::newRow("off while needing install") << true << int(Status::needsInstall) << false << -1 << false
                                               << false << disabled << false << false << 1;
    QTest::newRow("off, refused") << true << int(Status::enabled) << false << -1 << true << false
                                  << notUpdated + refusal << true << true << 1;
    // The switch goes off in memory, but the refused save leaves the file on.
    QTest::newRow("off, save fails") << true << int(Status::enabled) << false << int(Status::notRegistered) << false
                                     << true << notUpdated + saveErrorMark << false << true << 1;
}

void KorvaneViewModelSettingsTest::smartDeleteSwitch()
{
    QFETCH(bool, savedOn);
    QFETCH(int, before);
    QFETCH(bool, enable);
    QFETCH(int, after);
    QFETCH(bool, refused);
    QFETCH(bool, saveFails);
    QFETCH(QString, message);
    QFETCH(bool, switchOn);
    QFETCH(bool, savedAfter);
    QFETCH(int, platformCalls);

    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    // File and controller both start from savedOn, so only the switch call can make them differ.
    writeSettingsFile(harness, savedOn);
    KorvaneSettings settings;
    settings.smartDeleteEnabled = savedOn;
    model.setSettings(settings);
    FakeSmartDeleteService &service = *harness.smartDelete;
    service.current = Status::Case(before);
    // With after at -1, the statuses after registering and unregistering are left unset, which the
    // rows treat as the status staying as it was.
    if (after >= 0)
        service.afterRegister = service.afterUnregister = Status::Case(after);
    if (refused)
        service.registerError = service.unregisterError =
            PlatformError(QStringLiteral("SMAppServiceErrorDomain"), 1, refusal);
    if (saveFails) {
        harness.storeFiles->refusedWrites = {harness.supportPath()};
        // Must follow setting refusedWrites; otherwise settingsSaveError returns its "did not
        // fail" text and no row's message would match.
        message.replace(saveErrorMark, settingsSaveError(harness));
    }

    model.setSmartDeleteEnabled(enable);
    QCOMPARE(model.statusMessage(), message);
    QCOMPARE(model.settings().smartDeleteEnabled, switchOn);
    // Whatever the service reports after the call is what the controller shows.
    QCOMPARE(model.smartDeleteStatus(), service.current);
    QCOMPARE(savedSmartDeleteSwitch(harness), savedAfter);
    QCOMPARE(service.registrations + service.unregistrations, platformCalls);
    if (platformCalls > 0)
        QCOMPARE(enable ? service.registrations : service.unregistrations, platformCalls);
    // The rest of the settings is kept.
    QVERIFY(model.settings().homebrewIntegrationEnabled);
}

void KorvaneViewModelSettingsTest::pendingEvent_data()
{
    QTest::addColumn<bool>("bundleInTrash");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<KorvaneMode>("mode");

    // Both rows first show the detection text; a bundle still in the Trash is then scanned, and
    // one already gone leads back to the drop view.
    QTest::newRow("bundle in the Trash")
        << true << QStringList{"Smart Delete detected Tool in Trash.", "Scanning Tool\u2026"} << KorvaneMode::results;
    QTest::newRow("bundle gone from the Trash")
        << false << QStringList{"Smart Delete detected Tool in Trash.", "Drop a .app bundle to scan it."}
        << KorvaneMode::drop;
}

void KorvaneViewModelSettingsTest::pendingEvent()
{
    QFETCH(bool, bundleInTrash);
    QFETCH(QStringList, statuses);
    QFETCH(KorvaneMode, mode);
    ControllerHarness harness;
    // The Trash folder inside the fixture's home, where the event points.
    const TreeBuilder trash(harness.fixture.home().path(QStringLiteral(".Trash")));
    // With bundleInTrash false, the event names a path where nothing exists.
    const QString bundle = bundleInTrash
                               ? BundleBuilder(trash, QStringLiteral("Tool.app")).name("Tool").identifier("com.tool").build()
                               : trash.path(QStringLiteral("Tool.app"));
    writePendingEvent(harness, bundle);
    KorvaneViewModel &model = *harness.model;
    StatusLog log(model);

    model.consumePendingSmartDeleteEvent();
    QCOMPARE(log.texts, statuses);
    QCOMPARE(model.mode(), mode);
    // The event file is removed in both cases, so the event is not handled again.
    QVERIFY(!QFile::exists(pendingEventPath(harness)));
    if (!bundleInTrash) {
        QCOMPARE(model.selectedApp(), std::nullopt);
        return;
    }
    // Paths are compared after standardizing, since the selected app's URL may be spelled
    // differently from the path given to the event.
    QCOMPARE(FileCandidate::standardizedPath(model.selectedApp()->url()), bundle);
    QTRY_VERIFY(!model.isScanning());
    QCOMPARE(model.scanResult()->app().name(), QStringLiteral("Tool"));
}

// No event file exists, so consuming must neither change a property nor change one without
// notifying.
void KorvaneViewModelSettingsTest::noPendingEventChangesNothing()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    PropertyWatcher watcher(&model);

    model.consumePendingSmartDeleteEvent();
    QCOMPARE(watcher.unnotifiedChanges(), QStringList());
    QCOMPARE(watcher.changed(), QStringList());
}

// Activation twice in a row with an event whose file cannot be removed: the event is
// handled at the first, and the second only probes Full Disk Access again.
void KorvaneViewModelSettingsTest::uncleareableEventIsHandledOnce()
{
    ControllerHarness harness;
    const TreeBuilder trash(harness.fixture.home().path(QStringLiteral(".Trash")));
    const QString bundle = BundleBuilder(trash, QStringLiteral("Tool.app")).name("Tool").identifier("com.tool").build();
    writePendingEvent(harness, bundle);
    // The event file cannot be deleted from here on, so it survives each activation until writes
    // are allowed again.
    harness.storeFiles->refusedWrites = {harness.supportPath()};
    KorvaneViewModel &model = *harness.model;
    const auto activate = [&model] {
        model.refreshFullDiskAccessStatus();
        model.consumePendingSmartDeleteEvent();
    };

    activate();
    // The event was acted on, and its file is still there.
    QVERIFY(QFile::exists(pendingEventPath(harness)));
    QCOMPARE(model.mode(), KorvaneMode::results);
    QTRY_VERIFY(!model.isScanning());
    const std::optional<QString> scanned = model.statusMessage();
    QVERIFY(scanned->startsWith(QStringLiteral("Scanned Tool: ")));
    // Leaving the results for the app browser. The message recorded once it is idle is what a
    // second activation must leave alone.
    model.showAppBrowser();
    QTRY_VERIFY(!model.isBusy());
    const std::optional<QString> browsing = model.statusMessage();

    activate();
    // Only the probe ran again; mode, message and scanning state show the surviving event file was
    // not handled a second time.
    QCOMPARE(harness.fullDiskAccess->probes, 2);
    QCOMPARE(model.mode(), KorvaneMode::apps);
    QCOMPARE(model.statusMessage(), browsing);
    QVERIFY(!model.isScanning());

    // Once the folder can be written again the file goes, still without a second scan.
    harness.storeFiles->refusedWrites.clear();
    activate();
    QVERIFY(!QFile::exists(pendingEventPath(harness)));
    QCOMPARE(model.mode(), KorvaneMode::apps);
}

void KorvaneViewModelSettingsTest::ownTrashMoveIsNotScanned_data()
{
    // Each row names one event: its bundle and when it was seen. The session moved Café.app from
    // Applications to the Trash, and the rows mark which events count as that move (not scanned)
    // and which are new (scanned).
    QTest::addColumn<QString>("name");       // the event's bundle, in the fixture home's Trash
    QTest::addColumn<QString>("detectedAt"); // the recorded session ran 10:00:00 to 10:00:05
    QTest::addColumn<bool>("scanned");

    const QString nfc = QStringLiteral("Caf\u00e9.app");
    // Time rows: the start time itself and 35 s after the end count as the session's own move; 60
    // s before the start or 30 minutes later are treated as a new deletion.
    QTest::newRow("the session's Trash place") << nfc << "2026-03-02T10:00:03Z" << false;
    // The same name with e and a combining acute accent, which has to match the precomposed form
    // recorded in the history.
    QTest::newRow("another Unicode form") << QStringLiteral("Cafe\u0301.app") << "2026-03-02T10:00:03Z" << false;
    // "./" is removed when the path is standardized, so this is still the recorded place.
    QTest::newRow("dot components") << QStringLiteral("./") + nfc << "2026-03-02T10:00:03Z" << false;
    QTest::newRow("seen as the session started") << nfc << "2026-03-02T10:00:00Z" << false;
    QTest::newRow("seen shortly after it ended") << nfc << "2026-03-02T10:00:40Z" << false;
    QTest::newRow("put back and trashed again") << nfc << "2026-03-02T10:30:00Z" << true;
    QTest::newRow("seen before the session") << nfc << "2026-03-02T09:59:00Z" << true;
    // Another bundle showing the same "Café" name but at another path is a real new deletion and
    // is scanned.
    QTest::newRow("another bundle") << QStringLiteral("Caf\u00e9 2.app") << "2026-03-02T10:00:03Z" << true;
}

// An event for the place where a recorded session put a bundle, seen while that session
// ran, is Korvane's own removal: taken, and nothing else changes.
void KorvaneViewModelSettingsTest::ownTrashMoveIsNotScanned()
{
    QFETCH(QString, name);
    QFETCH(QString, detectedAt);
    QFETCH(bool, scanned);
    ControllerHarness harness;
    harness.addApp(QStringLiteral("Foo"), QStringLiteral("com.foo"));
    const TreeBuilder trash(harness.fixture.home().path(QStringLiteral(".Trash")));
    // The place the session recorded as the item's Trash location.
    const QString moved = BundleBuilder(trash, QStringLiteral("Caf\u00e9.app")).name(QStringLiteral("Caf\u00e9")).build();
    // Built only for the "another bundle" row; it sits next to the moved bundle under another file
    // name.
    BundleBuilder(trash, QStringLiteral("Caf\u00e9 2.app")).name(QStringLiteral("Caf\u00e9")).build();
    const FileCandidate bundle = SampleRecords::candidate(harness.fixture.applicationsPath(QStringLiteral("Caf\u00e9.app")),
                                                          4096, CandidateCategory::appBundle);
    // One history item, moved from Applications to the moved path during 10:00:00 to 10:00:05.
    const CleanupSession session(
        QUuid::createUuid(), SampleRecords::app(bundle.url().toLocalFile()), SampleRecords::date("2026-03-02T10:00:00Z"),
        SampleRecords::date("2026-03-02T10:00:05Z"),
        {CleanupHistoryItem(QUuid::createUuid(), bundle, bundle.url(), QUrl::fromLocalFile(moved),
                            CleanupItemStatus::movedToTrash, std::nullopt)});
    HistoryStore(FileManager::defaultManager(), harness.supportPath() + QStringLiteral("/cleanup-history.json"))
        .append(session);
    KorvaneViewModel &model = *harness.model;
    model.startUp();
    // Waits until background work is done and the inventory load has brought the status back to
    // Ready, so the watcher below starts from a quiet controller.
    QTRY_VERIFY(drainBackgroundWork() && model.statusMessage() == ready);
    // Written after start-up, so only consumePendingSmartDeleteEvent can act on it.
    writePendingEvent(harness, trash.path(name), SampleRecords::date(qPrintable(detectedAt)));
    PropertyWatcher watcher(&model);

    model.consumePendingSmartDeleteEvent();
    QVERIFY(!QFile::exists(pendingEventPath(harness)));
    // Own moves leave the mode as start-up left it; new deletions move to results.
    QCOMPARE(model.mode(), scanned ? KorvaneMode::results : KorvaneMode::drop);
    QVERIFY(drainBackgroundWork());
    QCOMPARE(watcher.unnotifiedChanges(), QStringList());
    if (scanned) {
        QVERIFY(model.statusMessage()->startsWith(QStringLiteral("Scanned Caf\u00e9: ")));
        return;
    }
    // The event file went, but no property changed and the status is still Ready.
    QCOMPARE(watcher.changed(), QStringList());
    QCOMPARE(model.statusMessage(), ready);
}

void KorvaneViewModelSettingsTest::systemSettingsLinks()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    PropertyWatcher watcher(&model);

    // Both calls hand a System Settings URL to the URL opener double in call order and change no
    // property.
    model.openFullDiskAccessSettings();
    model.openAutomationSettings();
    QCOMPARE(harness.urlOpener->opened.size(), 2);
    QCOMPARE(harness.urlOpener->opened.at(0).toString(),
             QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
    QCOMPARE(harness.urlOpener->opened.at(1).toString(),
             QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));
    QCOMPARE(watcher.changed(), QStringList());
}

// Runs a chain of operations on one controller. After each one it checks that no property changed
// without its notify signal, then at the end that every listed property changed at least once.
void KorvaneViewModelSettingsTest::everyChangeIsNotified()
{
    ControllerHarness harness;
    harness.addApp(QStringLiteral("Foo"), QStringLiteral("com.foo"));
    HistoryStore(FileManager::defaultManager(), harness.supportPath() + QStringLiteral("/cleanup-history.json"))
        .append(SampleRecords::sessionWithEveryStatus());
    const TreeBuilder trash(harness.fixture.home().path(QStringLiteral(".Trash")));
    const QString bundle = BundleBuilder(trash, QStringLiteral("Tool.app")).name("Tool").identifier("com.tool").build();
    harness.smartDelete->current = Status::enabled;
    harness.fullDiskAccess->answer = FullDiskAccessStatus::likelyDenied;
    KorvaneViewModel &model = *harness.model;
    PropertyWatcher watcher(&model);

    // Runs the operation, waits until the controller is idle and the pool is drained, then fails
    // naming the step if any property changed without notification.
    const auto step = [&](const char *name, const std::function<void()> &operation) {
        operation();
        QTRY_VERIFY2_WITH_TIMEOUT(!model.isBusy(), name, hangBoundMs);
        QVERIFY(drainBackgroundWork());
        const QStringList unnotified = watcher.unnotifiedChanges();
        QVERIFY2(unnotified.isEmpty(), qPrintable(QString::fromLatin1(name) + ": " + unnotified.join(", ")));
    };

    step("start-up", [&] { model.startUp(); });
    step("switch off", [&] {
        // Unregistering then leaves the status notRegistered, so the switch and the status both
        // change.
        harness.smartDelete->afterUnregister = Status::notRegistered;
        model.setSmartDeleteEnabled(false);
    });
    step("refresh", [&] {
        harness.fullDiskAccess->answer = FullDiskAccessStatus::likelyGranted;
        harness.smartDelete->current = Status::requiresApproval;
        model.refreshPermissionStatus();
    });
    step("save", [&] {
        // Writes are refused only during this save, so the save produces an error message and
        // later steps write normally.
        harness.storeFiles->refusedWrites = {harness.supportPath()};
        KorvaneSettings settings = model.settings();
        settings.homebrewIntegrationEnabled = false;
        model.setSettings(settings);
        model.saveSettings();
        harness.storeFiles->refusedWrites.clear();
    });
    step("pending event", [&] {
        // Written inside the step so the event exists only when the controller is expected to
        // consume it.
        writePendingEvent(harness, bundle);
        model.consumePendingSmartDeleteEvent();
    });
    step("reload", [&] {
        // An unknown status at reload keeps the switch as it is, but the status property itself
        // changes.
        harness.smartDelete->current = Status::unknown;
        model.reload();
    });

    // The running flags are back to false at each check.
    const QStringList expected{"settings", "history", "smartDeleteStatus", "fullDiskAccessStatus",
                               "statusMessage", "apps", "mode", "selectedApp", "scanResult"};
    // The check covers the whole chain, so each notify path listed has been taken at least once.
    for (const QString &name : expected)
        QVERIFY2(watcher.changed().contains(name), qPrintable(name));
}

KORVANE_TEST_MAIN(KorvaneViewModelSettingsTest)
#include "tst_korvaneviewmodelsettings.moc"
