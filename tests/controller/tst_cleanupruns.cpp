/*
 * Drives whole cleanup runs through the controller harness and checks what each leaves: the files
 * on disk and in the user's Trash, the last session, the history file, the mode, the status and
 * progress texts, and the list models. A new run starts with a direct pass over cleanupFiles. A
 * refused app bundle in the applications folder leads to an administrator pass whose item is
 * merged into the same session. Failed items can be retried as a new run or moved with Finder back
 * into the last session. The gated history file manager holds writes, so tests can end runs,
 * reload or tear down while a write is still in flight.
 */
#include "BundleBuilder.h"
#include "ControllerHarness.h"
#include "KorvaneTestMain.h"
#include "LargeHistory.h"
#include "PropertyWatcher.h"
#include "SampleRecords.h"
#include "controller/CleanupRunMode.h"
#include "controller/CleanupStatusMessage.h"
#include "smartdelete/SmartDeleteEventStore.h"
#include "store/HistoryStore.h"
#include "store/JsonFile.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <thread>

using Status = CleanupItemStatus;

namespace {

// The progress texts of the direct pass, the administrator pass and the Finder pass, in that order
// below.
const QString movingText = QStringLiteral("Moving items to Trash...");
const QString adminText = QStringLiteral("Waiting for administrator approval...");
const QString finderText = QStringLiteral("Waiting for Finder approval...");
const QString toolIdentifier = QStringLiteral("com.example.tool");

// Waits for every pool task, then processes events once, so results the tasks queued for the main
// thread are applied. It returns false when work outlives the hang bound.
bool drainBackgroundWork()
{
    if (!QThreadPool::globalInstance()->waitForDone(hangBoundMs))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// The real user's Trash, where both the direct pass and the harness's administrator move put
// items; init empties it before each test.
QString trashPath()
{
    return QDir::homePath() + QStringLiteral("/.Trash");
}

// What the history file holds, read by a store of its own.
QList<CleanupSession> storedHistory(const ControllerHarness &harness)
{
    // Goes through historyFiles, so a refusal or a held read set on that manager affects this read
    // too.
    return HistoryStore(harness.historyFiles).load();
}

QStringList candidateIDs(const CleanupSession &session)
{
    QStringList ids;
    for (const CleanupHistoryItem &item : session.items())
        ids.append(item.candidate().id());
    return ids;
}

QList<Status> statuses(const CleanupSession &session)
{
    QList<Status> result;
    for (const CleanupHistoryItem &item : session.items())
        result.append(item.status());
    return result;
}

QStringList candidateIDs(const QList<FileCandidate> &candidates)
{
    QStringList ids;
    for (const FileCandidate &candidate : candidates)
        ids.append(candidate.id());
    return ids;
}

// The history file holds exactly this session, with these outcomes, and the controller
// publishes what the file holds.
void verifyHistoryHoldsOnly(const ControllerHarness &harness, const CleanupSession &session)
{
    const QList<CleanupSession> stored = storedHistory(harness);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().id(), session.id());
    QCOMPARE(statuses(stored.first()), statuses(session));
    // Equality with stored means the controller publishes what the file holds, not merely a
    // session with the same ID.
    QCOMPARE(harness.model->history(), stored);
}

QString idOf(const QString &path)
{
    // Candidate IDs are standardized paths, so this maps a fixture path to the ID the scanner gave
    // it.
    return FileCandidate::standardizedPath(QUrl::fromLocalFile(path));
}

// Every text the status line and the progress line showed, in order.
struct TextLog {
    QStringList status;
    QStringList progress;

    explicit TextLog(KorvaneViewModel &model)
    {
        // An absent status message is logged as an empty string, so the list keeps one entry per
        // change signal.
        QObject::connect(&model, &KorvaneViewModel::statusMessageChanged, &model,
                         [this, &model] { status.append(model.statusMessage().value_or(QString())); });
        QObject::connect(&model, &KorvaneViewModel::cleanupStatusTextChanged, &model,
                         [this, &model] { progress.append(model.cleanupStatusText()); });
    }
};

} // namespace

class CleanupRunsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void administratorPassFollowsARefusedBundle_data();
    void administratorPassFollowsARefusedBundle();
    void canceledAdministratorPromptEndsTheRun();
    void outcomeStaysOverAHeldEvent_data();
    void outcomeStaysOverAHeldEvent();
    void removedApplicationLeavesTheLists_data();
    void removedApplicationLeavesTheLists();
    void bundlesThatQualifyForTheAdministratorPass_data();
    void bundlesThatQualifyForTheAdministratorPass();
    void statusMessageGrammar_data();
    void statusMessageGrammar();

    void moveWithFinderMergesIntoTheLastSession();
    void retryIsANewRunWithItsOwnEntry();
    void recoveryNeedsAFailedItem();
    void orphanCleanupPrunesResolvedCandidates();
    void historyThatCannotBeWritten();
    void keptSessionSurvivesARefresh_data();
    void keptSessionSurvivesARefresh();
    void nothingSelected();
    void removeDuringARunDoesNothing();
    void revealFirstCleanupIssue();

    void everyChangeOfARunIsNotified();
    void passOfAGoneControllerIsDropped();

    void recordingLeavesTheEventLoopAnswering();
    void runsEndingDuringAWriteAreAllRecorded();
    void ownRemovalStillBeingWrittenIsNotScanned();
    void teardownDuringAWriteKeepsTheSession();

private:
    // Tool (com.example.tool) at `bundleRelative` below the applications folder (or the home
    // folder with `inHome`), with five leftovers in the user's Library; scanned, and with
    // every unblocked candidate selected; the bundle's path goes to `bundle`.
    static void scanToolWithLeftovers(ControllerHarness &harness, QString *bundle,
                                      const QString &bundleRelative = "Tool.app", bool inHome = false);
    static QStringList leftoverPaths(const ControllerHarness &harness);
    // The five leftovers of Tool selected and moved, two of them refused: the run ends on
    // the cleanup-issues screen with 3 moved and 2 failed items.
    static void runWithTwoOfFiveFailed(ControllerHarness &harness);
    // Starts a run and waits for its end.
    static void runToTheEnd(KorvaneViewModel &model, const std::function<void()> &start);
    // Starts a run and waits for its end only, not for the history write it queues.
    static void runUntilItEnds(KorvaneViewModel &model, const std::function<void()> &start);
};

void CleanupRunsTest::init()
{
    // Removes the real Trash and the history file of a store over the default file manager, so
    // earlier tests leave nothing behind.
    QDir(trashPath()).removeRecursively();
    QFile::remove(HistoryStore(FileManager::defaultManager()).filePath());
}

void CleanupRunsTest::cleanup()
{
    // Fails the test if background work is still running after the hang bound, before the next
    // harness is built.
    QVERIFY(drainBackgroundWork());
}

QStringList CleanupRunsTest::leftoverPaths(const ControllerHarness &harness)
{
    const TreeBuilder &library = harness.fixture.userLibrary();
    // Tests index into this order: [1] is the caches folder and [3] the HTTP storage folder, the
    // two that the two-failure run refuses.
    return {library.path("Preferences/" + toolIdentifier + ".plist"), library.path("Caches/" + toolIdentifier),
            library.path("Logs/" + toolIdentifier), library.path("HTTPStorages/" + toolIdentifier),
            library.path("Saved Application State/" + toolIdentifier + ".savedState")};
}

void CleanupRunsTest::scanToolWithLeftovers(ControllerHarness &harness, QString *bundle,
                                            const QString &bundleRelative, bool inHome)
{
    const TreeBuilder &library = harness.fixture.userLibrary();
    library.file("Preferences/" + toolIdentifier + ".plist", "prefs");
    library.file("Caches/" + toolIdentifier + "/cache.db", QByteArray(9000, 'c'));
    library.file("Logs/" + toolIdentifier + "/tool.log", "log");
    library.file("HTTPStorages/" + toolIdentifier + "/store", "http");
    library.file("Saved Application State/" + toolIdentifier + ".savedState/windows.plist", "state");

    // With inHome, the bundle lies in the home's Applications folder, outside the folder that
    // qualifies for the administrator pass.
    const TreeBuilder &root = inHome ? harness.fixture.home() : harness.fixture.applications();
    const QString relative = inHome ? "Applications/" + bundleRelative : bundleRelative;
    *bundle = BundleBuilder(root, relative).name("Tool").identifier(toolIdentifier).executable("Tool").build();

    KorvaneViewModel &model = *harness.model;
    model.scan(harness.record(*bundle));
    // Scanning happens in the background, so the helper waits for it to end before selecting.
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    model.selectAllRemovable();
    // Six candidates: the bundle and the five leftovers, none of them blocked.
    QCOMPARE(model.selectedCandidates().size(), 6);
}

void CleanupRunsTest::runWithTwoOfFiveFailed(ControllerHarness &harness)
{
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    // A failed QCOMPARE inside a helper returns only from the helper, so each caller checks
    // currentTestFailed and stops.
    if (QTest::currentTestFailed())
        return;
    KorvaneViewModel &model = *harness.model;
    const QStringList leftovers = leftoverPaths(harness);
    QSet<QString> ids;
    for (const QString &path : leftovers)
        ids.insert(idOf(path));
    // The bundle is left out of the selection, so the run moves only leftovers and has no
    // administrator pass.
    model.setSelectedCandidateIDs(ids);
    QCOMPARE(model.selectedCandidates().size(), 5);
    // Refusing [1] and [3] fails exactly two moves, which gives the 3 moved and 2 failed checked
    // below.
    harness.cleanupFiles->refusedWrites = {leftovers[1], leftovers[3]};

    runToTheEnd(model, [&] { model.moveSelectedToTrash(); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(model.lastCleanupSession()->failedCount(), 2);
    QCOMPARE(model.lastCleanupSession()->movedCount(), 3);
    QCOMPARE(model.mode(), KorvaneMode::cleanupIssues);
}

void CleanupRunsTest::runToTheEnd(KorvaneViewModel &model, const std::function<void()> &start)
{
    start();
    // The run must already count as running when start returns, since it is started synchronously
    // and worked in the background.
    QVERIFY(model.isCleanupRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    // The drain also covers the history write queued at the end of the run, so the file is settled
    // when this returns.
    QVERIFY(drainBackgroundWork());
}

void CleanupRunsTest::runUntilItEnds(KorvaneViewModel &model, const std::function<void()> &start)
{
    start();
    QVERIFY(model.isCleanupRunning());
    // No drain here: with a held history write the pool never empties, so tests that hold writes
    // use this helper.
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
}

void CleanupRunsTest::administratorPassFollowsARefusedBundle_data()
{
    QTest::addColumn<QString>("bundleRelative");
    QTest::addColumn<bool>("inHome");
    QTest::addColumn<bool>("refuseBundle");
    QTest::addColumn<bool>("administratorPass");

    // Each row gives the bundle's place, whether its direct move is refused, and whether an
    // administrator pass must follow.
    QTest::newRow("refused in the applications folder") << "Tool.app" << false << true << true;
    QTest::newRow("refused in a subfolder") << "Utilities/Tool.app" << false << true << true;
    QTest::newRow("moved directly") << "Tool.app" << false << false << false;
    // A failure that is no administrator candidate ends the run after the direct pass.
    QTest::newRow("refused in the home's applications folder") << "Tool.app" << true << true << false;
}

void CleanupRunsTest::administratorPassFollowsARefusedBundle()
{
    QFETCH(QString, bundleRelative);
    QFETCH(bool, inHome);
    QFETCH(bool, refuseBundle);
    QFETCH(bool, administratorPass);

    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle, bundleRelative, inHome);
    if (QTest::currentTestFailed())
        return;
    const QStringList selected = candidateIDs(model.selectedCandidates());
    // The bundle's position in the selection is where its item must sit in the session.
    const qsizetype bundleIndex = selected.indexOf(idOf(bundle));
    QVERIFY(bundleIndex >= 0);
    if (refuseBundle)
        harness.cleanupFiles->refusedWrites = {bundle};
    TextLog log(model);

    // These checks run right after the call, before any event is processed, so the progress text
    // and the busy flag must be set synchronously.
    runToTheEnd(model, [&] {
        model.moveSelectedToTrash();
        QCOMPARE(model.cleanupStatusText(), movingText);
        QVERIFY(model.isBusy());
    });
    if (QTest::currentTestFailed())
        return;

    // Every status except the final summary: the direct pass's text, then the administrator pass's
    // text when that pass runs.
    const QStringList passes = administratorPass ? QStringList{movingText, adminText} : QStringList{movingText};
    QCOMPARE(log.status.mid(0, log.status.size() - 1), passes);
    // No change is logged for the moving text, so it is already the progress line's value when the
    // run starts; only the switch to the administrator text counts as a change.
    QCOMPARE(log.progress, administratorPass ? QStringList{adminText} : QStringList{});

    // One session for the run, every candidate in its place.
    const CleanupSession session = *model.lastCleanupSession();
    // The session keeps the selection's order, including the bundle moved by the second pass.
    QCOMPARE(candidateIDs(session), selected);
    const CleanupHistoryItem bundleItem = session.items().at(bundleIndex);
    const QList<CleanupSession> adminSessions = harness.adminTrashProvider->sessions();
    QCOMPARE(adminSessions.size(), administratorPass ? 1 : 0);
    if (administratorPass) {
        // The first pass's identity and start, the administrator pass's end and item.
        const CleanupSession &admin = adminSessions.first();
        QCOMPARE(admin.items().size(), 1);
        QVERIFY(session.id() != admin.id());
        QVERIFY(session.startedAt() <= admin.startedAt());
        QCOMPARE(session.completedAt(), admin.completedAt());
        QCOMPARE(bundleItem, admin.items().first());
        // The trashed bundle is recorded as a folder URL, with a trailing slash, in the real
        // Trash.
        QCOMPARE(bundleItem.trashedURL(), QUrl::fromLocalFile(trashPath() + "/Tool.app/"));
    }
    // The bundle is moved when nothing refused it, or when the administrator pass took it after a
    // refusal.
    const bool bundleMoved = !refuseBundle || administratorPass;
    QCOMPARE(bundleItem.status(), bundleMoved ? Status::movedToTrash : Status::failed);
    QCOMPARE(QFileInfo::exists(bundle), !bundleMoved);
    // The issues summary ends with the failed item's own error text; "?" makes a missing message
    // fail the compare visibly.
    QCOMPARE(model.statusMessage(), bundleMoved ? QStringLiteral("6 items moved to Trash.")
                                                : "5 items moved to Trash, 1 needs attention. " +
                                                      bundleItem.errorMessage().value_or("?"));
    QCOMPARE(model.mode(), bundleMoved ? KorvaneMode::success : KorvaneMode::cleanupIssues);
    QVERIFY(!model.isBusy());

    // Two passes still give one history entry for the run.
    verifyHistoryHoldsOnly(harness, session);
}

void CleanupRunsTest::canceledAdministratorPromptEndsTheRun()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    // Refusing the bundle leads to the administrator pass, where the fake then throws the
    // cancellation.
    harness.cleanupFiles->refusedWrites = {bundle};
    harness.adminMover.cancelPrompt = true;

    runToTheEnd(model, [&] { model.moveSelectedToTrash(); });
    if (QTest::currentTestFailed())
        return;

    // The recording provider kept a session, so the cancellation came back as a failed item rather
    // than as an exception escaping the provider.
    QCOMPARE(harness.adminTrashProvider->sessions().size(), 1);
    const CleanupSession session = *model.lastCleanupSession();
    QCOMPARE(session.failedCount(), 1);
    QCOMPARE(session.movedCount(), 5);
    QVERIFY(QFileInfo::exists(bundle));
    const QString canceled = QStringLiteral("Administrator approval was canceled. Tool was not moved.");
    // The summary carries the cancellation text and names the application whose bundle stayed.
    QCOMPARE(model.statusMessage(), "5 items moved to Trash, 1 needs attention. " + canceled);
    QCOMPARE(model.mode(), KorvaneMode::cleanupIssues);
    QCOMPARE(storedHistory(harness).size(), 1);
}

void CleanupRunsTest::outcomeStaysOverAHeldEvent_data()
{
    QTest::addColumn<bool>("approved"); // else the administrator prompt is dismissed
    QTest::addColumn<QString>("leave"); // how the user leaves the outcome screen
    QTest::newRow("success screen, Done") << true << "Done";
    QTest::newRow("issues screen, Done") << false << "Done";
    QTest::newRow("success screen, Browse Apps") << true << "browse";
    QTest::newRow("success screen, a scan of the user's, then activation") << true << "scan";
}

// While a run waits for administrator approval, another application is trashed outside and
// the helper brings the window forward. The run's outcome stays on the screen when the run
// ends and when the window comes back, until the user leaves it; only then is the other
// application scanned (after the user's own scan, at the next activation).
void CleanupRunsTest::outcomeStaysOverAHeldEvent()
{
    QFETCH(bool, approved);
    QFETCH(QString, leave);
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    // Other.app is built directly in the fixture home's .Trash, as if it had been trashed outside
    // the application.
    const QString other = BundleBuilder(harness.fixture.home(), ".Trash/Other.app").name("Other").build();
    harness.cleanupFiles->refusedWrites = {bundle};
    harness.adminMover.cancelPrompt = !approved;
    // Holding the prompt keeps the run inside the administrator pass while the event arrives.
    harness.adminMover.holdPrompt = true;

    model.moveSelectedToTrash();
    // One available permit means the prompt is up and the run is blocked in the administrator
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT(harness.adminMover.promptReached.available() == 1, hangBoundMs);
    QCOMPARE(model.cleanupStatusText(), adminText);
    SmartDeleteEventStore events(FileManager::defaultManager(), QUrl::fromLocalFile(harness.supportPath()));
    // The pending event names Other, so consuming it would otherwise start a scan of that
    // application.
    QVERIFY(events.savePendingEventIfNew(SmartDeleteEvent(QUuid::createUuid(), QUrl::fromLocalFile(other), "Other",
                                                          std::nullopt, QDateTime::currentDateTimeUtc())));
    // What a window activation does: a full disk access probe, then the pending Smart Delete
    // event.
    const auto activate = [&model] {
        model.refreshFullDiskAccessStatus();
        model.consumePendingSmartDeleteEvent();
    };
    activate();
    // The event is taken out of the store even though the run defers it; from here on the
    // controller holds it.
    QVERIFY(!events.loadPendingEvent());
    QVERIFY(model.isCleanupRunning());
    QVERIFY(!model.isScanning());

    // One permit lets the held prompt go on, to approval or to cancellation.
    harness.adminMover.promptRelease.release();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QVERIFY(drainBackgroundWork());
    const KorvaneMode outcome = approved ? KorvaneMode::success : KorvaneMode::cleanupIssues;
    const QString status = approved ? QStringLiteral("6 items moved to Trash.")
                                    : QStringLiteral("5 items moved to Trash, 1 needs attention. "
                                                     "Administrator approval was canceled. Tool was not moved.");
    // Two activations on the outcome screen leave the screen and the status as they are and start
    // no scan.
    for (int activation = 0; activation < 2; ++activation) {
        QCOMPARE(model.mode(), outcome);
        QCOMPARE(model.statusMessage(), status);
        QVERIFY(!model.isScanning());
        activate(); // the window comes back
    }
    QCOMPARE(storedHistory(harness).size(), 1);

    if (leave == "Done") {
        model.showDropMode();
    } else if (leave == "browse") {
        model.showAppBrowser();
    } else {
        // Dropping a bundle is the user's own scan. The held event waits for it to end and for the
        // activation that follows.
        const QString mine = harness.addApp("Mine", QStringLiteral("com.example.mine"));
        model.handleDroppedURL(QUrl::fromLocalFile(mine));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
        QCOMPARE(model.selectedApp()->name(), QStringLiteral("Mine"));
        QCOMPARE(model.mode(), KorvaneMode::results);
        activate();
    }
    // For Done and Browse Apps, leaving the outcome screen starts the held event's scan with no
    // activation. After the user's own scan, it starts at the activation above.
    QCOMPARE(model.mode(), KorvaneMode::results);
    // The status ends in a single ellipsis character, not three dots.
    QCOMPARE(model.statusMessage(), QStringLiteral("Scanning Other\u2026"));
    QCOMPARE(FileCandidate::standardizedPath(model.selectedApp()->url()), other);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);

    // It was offered once.
    model.showDropMode();
    // A further activation finds no held event left, so the drop screen stays and nothing is
    // scanned.
    activate();
    QCOMPARE(model.mode(), KorvaneMode::drop);
    QVERIFY(!model.isScanning());
}

void CleanupRunsTest::removedApplicationLeavesTheLists_data()
{
    QTest::addColumn<bool>("refuseBundle");
    QTest::addColumn<bool>("cancelPrompt");
    QTest::addColumn<bool>("removed");
    QTest::newRow("moved directly") << false << false << true;
    QTest::newRow("moved by the administrator pass") << true << false << true;
    QTest::newRow("left in place") << true << true << false;
}

// The browser (its filtered model) and the Inventory tab drop an application whose bundle
// the run moved as the run ends, with no new listing; nothing else in them changes.
void CleanupRunsTest::removedApplicationLeavesTheLists()
{
    QFETCH(bool, refuseBundle);
    QFETCH(bool, cancelPrompt);
    QFETCH(bool, removed);
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    // A second application makes sure the run drops exactly one row and leaves the other
    // untouched.
    harness.addApp("Other", QStringLiteral("com.example.other"));
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    model.startInventoryLoad();
    // Retries until the pool is empty and the status reads Ready, which marks the end of the load.
    QTRY_VERIFY(drainBackgroundWork() && model.statusMessage() == QStringLiteral("Ready"));
    const QList<AppRecord> listed = model.apps();
    QCOMPARE(listed.size(), 2);
    const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
    // The testers check every signal the two models emit during the run and fail the test on any
    // inconsistency.
    QAbstractItemModelTester browserTester(model.filteredAppsModel(), mode);
    QAbstractItemModelTester inventoryTester(model.appsModel(), mode);
    if (refuseBundle)
        harness.cleanupFiles->refusedWrites = {bundle};
    harness.adminMover.cancelPrompt = cancelPrompt;
    QList<AppRecord> appsAtTheEnd;
    bool reloaded = false;
    // Captures the list when the running flag changes, so the moved application must already be
    // gone when the run is reported as ended.
    connect(&model, &KorvaneViewModel::isCleanupRunningChanged, this, [&] { appsAtTheEnd = model.apps(); });
    // Any change of the loading flag would mean the lists were reloaded rather than edited in
    // place.
    connect(&model, &KorvaneViewModel::isInventoryLoadingChanged, this, [&] { reloaded = true; });

    runToTheEnd(model, [&] { model.moveSelectedToTrash(); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QFileInfo::exists(bundle), !removed);
    QList<AppRecord> expected = listed;
    if (removed)
        expected.removeIf([&](const AppRecord &app) { return app.name() == QStringLiteral("Tool"); });
    QCOMPARE(appsAtTheEnd, expected);
    QCOMPARE(model.apps(), expected);
    QCOMPARE(model.filteredAppsModel()->rows(), expected);
    QCOMPARE(model.appsModel()->rows(), expected);
    QVERIFY(!reloaded);
}

void CleanupRunsTest::bundlesThatQualifyForTheAdministratorPass_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<CandidateCategory>("category");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("appIdentifier");
    QTest::addColumn<bool>("qualifies");

    // Only an app bundle under the applications folder qualifies. The rows probe the path prefix,
    // "..", letter case, blocking, system applications and the candidate category.
    const auto bundle = CandidateCategory::appBundle;
    const QString tool = QStringLiteral("com.example.tool");
    QTest::newRow("in the folder") << "/Applications/Tool.app" << bundle << false << tool << true;
    QTest::newRow("in a subfolder") << "/Applications/Utilities/Tool.app" << bundle << false << tool << true;
    // A trailing slash on the bundle path still qualifies.
    QTest::newRow("marked as a folder") << "/Applications/Tool.app/" << bundle << false << tool << true;
    QTest::newRow("home's applications folder") << "/Users/me/Applications/Tool.app" << bundle << false << tool
                                                << false;
    // "/ApplicationsOld" starts with the same text but is a different folder, so it does not
    // qualify.
    QTest::newRow("sibling folder with the same start") << "/ApplicationsOld/Tool.app" << bundle << false << tool
                                                        << false;
    // The path starts under the folder but leaves it through "..", so it does not qualify.
    QTest::newRow("leaves the folder through ..") << "/Applications/../Users/Tool.app" << bundle << false << tool
                                                  << false;
    // ".App" differs from ".app" only in case and does not qualify.
    QTest::newRow("extension in other case") << "/Applications/Tool.App" << bundle << false << tool << false;
    QTest::newRow("blocked") << "/Applications/Tool.app" << bundle << true << tool << false;
    // The com.apple identifier makes this the system-application row, which does not qualify even
    // though the path does.
    QTest::newRow("system application") << "/Applications/Tool.app" << bundle << false
                                        << QStringLiteral("com.apple.Tool") << false;
    QTest::newRow("not a bundle") << "/Applications/Tool.app/Contents/Info.plist" << CandidateCategory::supportFiles
                                  << false << tool << false;
    // Named like a bundle, but only candidates of the appBundle category qualify.
    QTest::newRow("a bundle-named leftover") << "/Applications/Tool Helper.app" << CandidateCategory::supportFiles
                                             << false << tool << false;
}

void CleanupRunsTest::bundlesThatQualifyForTheAdministratorPass()
{
    QFETCH(QString, path);
    QFETCH(CandidateCategory, category);
    QFETCH(bool, blocked);
    QFETCH(QString, appIdentifier);
    QFETCH(bool, qualifies);

    const AppRecord app = SampleRecords::app(QStringLiteral("/Applications/Tool.app"), appIdentifier);
    const FileCandidate leftover = SampleRecords::candidate(QStringLiteral("/Users/me/Library/Caches/Tool"));
    const FileCandidate candidate(QUrl::fromLocalFile(path), category, Confidence::high,
                                  Evidence(QStringLiteral("Scanner"), QStringLiteral("Bundle."), path), 4096,
                                  std::nullopt, blocked, false);
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/Applications/"));

    // The bundle sits between two copies of a leftover; only the bundle may end up in
    // adminCandidates.
    const CleanupRunMode mode = CleanupRunMode::forNewRun(app, {leftover, candidate, leftover}, folder);
    const auto *beforeAdmin = std::get_if<CleanupRunMode::DirectBeforeAdmin>(&mode.value());
    QCOMPARE(beforeAdmin != nullptr, qualifies);
    // A run that does not qualify must be a plain Direct run and not some other mode.
    QVERIFY(qualifies || std::holds_alternative<CleanupRunMode::Direct>(mode.value()));
    if (beforeAdmin)
        QCOMPARE(beforeAdmin->adminCandidates, QList<FileCandidate>{candidate});
    // Every new run begins with the direct pass.
    QCOMPARE(mode.statusText(), movingText);
    // The direct pass uses neither administrator authorization nor Finder; those belong to later
    // passes.
    QVERIFY(!mode.usesAdminAuthorization() && !mode.usesFinder());
}

void CleanupRunsTest::statusMessageGrammar_data()
{
    // One letter per item: m moved, e emptied, b skipped blocked, s skipped missing,
    // f failed with the message "Failure <index>.", F failed without a message.
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("expected");

    // Even with no items the count is printed, as "0 items".
    QTest::newRow("no items") << "" << "0 items moved to Trash.";
    QTest::newRow("one moved") << "m" << "1 item moved to Trash.";
    QTest::newRow("three moved") << "mmm" << "3 items moved to Trash.";
    QTest::newRow("one emptied") << "e" << "1 item cleaned.";
    // Any emptied item switches the verb to "cleaned" and counts moved items with it: 2 moved plus
    // 1 emptied gives "3 items cleaned".
    QTest::newRow("two moved, one emptied") << "mme" << "3 items cleaned.";
    // Blocked and missing skips both need attention: b and s make 2.
    QTest::newRow("two moved, two skipped") << "mmbs" << "2 items moved to Trash, 2 need attention.";
    QTest::newRow("only a missing item") << "s" << "0 items moved to Trash, 1 needs attention.";
    QTest::newRow("one failed with a message") << "mmf" << "2 items moved to Trash, 1 needs attention. Failure 2.";
    // In "bmff", index 0 is blocked, 1 is moved, and 2 and 3 failed; the text uses the first
    // failed item's message, "Failure 2."
    QTest::newRow("first failed item's message") << "bmff" << "1 item moved to Trash, 3 need attention. Failure 2.";
    // The first failed item, F at index 0, has no message, and the later f's message is not used
    // instead, so no message follows.
    QTest::newRow("first failed item has no message") << "Ff" << "0 items moved to Trash, 2 need attention.";
    QTest::newRow("skipped items give no message") << "bsm" << "1 item moved to Trash, 2 need attention.";
    // The emptied item's message is not shown; only a failure's message is appended.
    QTest::newRow("emptied with a failure") << "ef" << "1 item cleaned, 1 needs attention. Failure 1.";
}

void CleanupRunsTest::statusMessageGrammar()
{
    QFETCH(QString, items);
    QFETCH(QString, expected);

    const QHash<QChar, Status> codes{{'m', Status::movedToTrash},   {'e', Status::emptiedToTrash},
                                     {'b', Status::skippedBlocked}, {'s', Status::skippedMissing},
                                     {'f', Status::failed},         {'F', Status::failed}};
    QList<CleanupHistoryItem> sessionItems;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const QChar code = items.at(index);
        std::optional<QString> message;
        // Failure messages carry the item's index, so the expected text shows which item's message
        // was picked.
        if (code == 'f')
            message = QStringLiteral("Failure %1.").arg(index);
        else if (code == 'e')
            message = QStringLiteral("Container contents moved to Trash; macOS keeps the empty container folder.");
        sessionItems.append(SampleRecords::item(
            SampleRecords::candidate(QStringLiteral("/Users/me/Library/Caches/item-%1").arg(index)),
            codes.value(code), message));
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both timestamps are equal; the message depends only on the items.
    QCOMPARE(cleanupStatusMessage(CleanupSession(QUuid::createUuid(), SampleRecords::app(), now, now, sessionItems)),
             expected);
}

void CleanupRunsTest::moveWithFinderMergesIntoTheLastSession()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    runWithTwoOfFiveFailed(harness);
    if (QTest::currentTestFailed())
        return;
    const CleanupSession first = *model.lastCleanupSession();
    const QStringList failed{idOf(leftoverPaths(harness)[1]), idOf(leftoverPaths(harness)[3])};
    TextLog log(model);

    runToTheEnd(model, [&] {
        model.moveFailedItemsWithFinder();
        // Moving with Finder first selects exactly the two failed candidates.
        QCOMPARE(model.selectedCandidateIDs(), QSet<QString>(failed.begin(), failed.end()));
        QCOMPARE(model.cleanupStatusText(), finderText);
    });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(log.status.first(), finderText);
    const CleanupSession merged = *model.lastCleanupSession();
    // Same ID and start time: the Finder pass merges into the existing session instead of making a
    // new one.
    QCOMPARE(merged.id(), first.id());
    QCOMPARE(merged.startedAt(), first.startedAt());
    QVERIFY(merged.completedAt() >= first.completedAt());
    QCOMPARE(candidateIDs(merged), candidateIDs(first));
    QCOMPARE(statuses(merged), QList<Status>(5, Status::movedToTrash));
    // The items moved by the first pass are kept as they were; Finder's replace the failed ones.
    for (qsizetype index = 0; index < 5; ++index) {
        const CleanupHistoryItem &item = merged.items().at(index);
        // Items Finder moved get new item IDs; the untouched ones compare equal to the first
        // run's.
        if (failed.contains(item.candidate().id()))
            QVERIFY(item.id() != first.items().at(index).id());
        else
            QCOMPARE(item, first.items().at(index));
        // Every original path is gone after both passes.
        QVERIFY(!QFileInfo::exists(item.originalURL().toLocalFile()));
    }
    QCOMPARE(model.statusMessage(), QStringLiteral("5 items moved to Trash."));
    QCOMPARE(model.mode(), KorvaneMode::success);

    // The history holds the session once, updated in its place.
    verifyHistoryHoldsOnly(harness, merged);
}

void CleanupRunsTest::retryIsANewRunWithItsOwnEntry()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    runWithTwoOfFiveFailed(harness);
    if (QTest::currentTestFailed())
        return;
    const CleanupSession first = *model.lastCleanupSession();
    const QStringList failed{idOf(leftoverPaths(harness)[1]), idOf(leftoverPaths(harness)[3])};
    // With the refusals cleared, the retry succeeds; like any new run, it starts with the direct
    // pass.
    harness.cleanupFiles->refusedWrites.clear();
    TextLog log(model);

    runToTheEnd(model, [&] {
        model.retryFailedCleanup();
        // Retry selects only the two candidates that failed.
        QCOMPARE(model.selectedCandidateIDs(), QSet<QString>(failed.begin(), failed.end()));
    });
    if (QTest::currentTestFailed())
        return;

    // The log was connected after the first run, so it holds only the retry's moving text and its
    // summary.
    QCOMPARE(log.status, (QStringList{movingText, QStringLiteral("2 items moved to Trash.")}));
    const CleanupSession retry = *model.lastCleanupSession();
    // A retry gets its own session ID; it does not merge into the first one.
    QVERIFY(retry.id() != first.id());
    QCOMPARE(candidateIDs(retry), failed);
    QCOMPARE(statuses(retry), QList<Status>(2, Status::movedToTrash));
    QCOMPARE(model.mode(), KorvaneMode::success);

    const QList<CleanupSession> stored = storedHistory(harness);
    QCOMPARE(stored.size(), 2);
    // Newest first: the retry is stored ahead of the first session.
    QCOMPARE(stored[0].id(), retry.id());
    QCOMPARE(stored[1].id(), first.id());
    QCOMPARE(statuses(stored[1]), statuses(first)); // the earlier entry stays as it was
    QCOMPARE(model.history(), stored);
}

void CleanupRunsTest::recoveryNeedsAFailedItem()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    // No last session.
    model.retryFailedCleanup();
    // With no session at all, the three recovery actions start nothing and reveal nothing.
    model.moveFailedItemsWithFinder();
    model.revealFirstCleanupIssue();
    QVERIFY(!model.isCleanupRunning());
    QVERIFY(harness.revealer->revealed.isEmpty());

    // A session without failed items: nothing to retry.
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    runToTheEnd(model, [&] { model.moveSelectedToTrash(); });
    // The selection after a clean run is kept, to show the no-op actions leave it unchanged.
    const QSet<QString> selection = model.selectedCandidateIDs();
    model.retryFailedCleanup();
    model.moveFailedItemsWithFinder();
    model.revealFirstCleanupIssue();
    QVERIFY(!model.isCleanupRunning());
    QCOMPARE(model.selectedCandidateIDs(), selection);
    QVERIFY(harness.revealer->revealed.isEmpty());
    QCOMPARE(storedHistory(harness).size(), 1);
}

void CleanupRunsTest::orphanCleanupPrunesResolvedCandidates()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    const TreeBuilder &library = harness.fixture.userLibrary();
    // GoneAlpha: three candidates, one refused; GoneBeta: one moved, one gone before the
    // run; GoneGamma: not selected.
    const QString alphaPrefs = library.file("Preferences/GoneAlpha.plist", "a");
    const QString alphaCaches = library.file("Caches/GoneAlpha/cache", QByteArray(5000, 'a'));
    library.file("Application Support/GoneAlpha/data", "a");
    const QString betaPrefs = library.file("Preferences/GoneBeta.plist", "b");
    library.file("Caches/GoneBeta/cache", "b");
    library.file("Preferences/GoneGamma.plist", "g");
    const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
    QAbstractItemModelTester groupsTester(model.orphanGroupsModel(), mode);
    QAbstractItemModelTester historyTester(model.historyModel(), mode);

    // Opening the Leftovers tab starts the orphan scan.
    model.showAdvanced(AdvancedDestination::leftovers);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isOrphanScanRunning(), hangBoundMs);
    const QList<OrphanGroup> groups = model.orphanGroups();
    QStringList names;
    for (const OrphanGroup &group : groups)
        names.append(group.displayName());
    // Groups are listed by name, in this order.
    QCOMPARE(names, (QStringList{"GoneAlpha", "GoneBeta", "GoneGamma"}));
    QCOMPARE(groups[0].candidates().size(), 3);
    model.toggleOrphanGroupSelection(groups[0], true);
    model.toggleOrphanGroupSelection(groups[1], true);
    // The selected byte count is kept, to compare with the recorded application's size.
    const qint64 selectedBytes = model.selectedOrphanBytes();
    const QUrl firstCandidate = model.selectedOrphanCandidates().first().url();
    // Refuses the GoneAlpha caches folder, which is that candidate's own path.
    harness.cleanupFiles->refusedWrites = {QFileInfo(alphaCaches).path()};
    // Deleting the GoneBeta preferences file before the run turns its candidate into a skipped
    // item.
    QVERIFY(QFile::remove(betaPrefs));

    runToTheEnd(model, [&] {
        model.moveSelectedOrphansToTrash();
        QCOMPARE(model.advancedDestination(), std::nullopt); // the sheet closes
    });
    if (QTest::currentTestFailed())
        return;

    const CleanupSession session = *model.lastCleanupSession();
    // Five items: three from GoneAlpha and two from GoneBeta; GoneGamma was not selected.
    QCOMPARE(session.items().size(), 5);
    QCOMPARE(session.failedCount(), 1);
    QCOMPARE(session.skippedCount(), 1);
    const AppRecord &app = session.app();
    // Orphan runs are recorded under an application record built from the selection, with a fixed
    // name and identifier.
    QCOMPARE(app.name(), QStringLiteral("Orphan Leftovers"));
    QCOMPARE(app.bundleIdentifier(), QStringLiteral("com.korvane.orphan-leftovers"));
    // The record's URL is the parent folder of the first selected candidate, with a trailing
    // slash.
    QCOMPARE(app.url(), QUrl::fromLocalFile(QFileInfo(firstCandidate.toLocalFile()).path() + "/"));
    QCOMPARE(app.sizeBytes(), selectedBytes);
    QCOMPARE(app.source(), AppSource::unknown);
    QVERIFY(!app.isSystemApp() && !app.hasOfficialUninstaller() && !app.isHomebrewCask());
    QVERIFY(app.executableName() == std::nullopt && app.version() == std::nullopt);
    QCOMPARE(model.mode(), KorvaneMode::cleanupIssues);

    // The refused candidate stays, and stays selected; the emptied group is gone.
    const QString refusedID = idOf(QFileInfo(alphaCaches).path());
    QCOMPARE(model.orphanGroups().size(), 2);
    // GoneAlpha keeps only the refused candidate, index 1 of its original list; GoneBeta is gone
    // and GoneGamma is unchanged.
    QCOMPARE(model.orphanGroups()[0], OrphanGroup(QStringLiteral("GoneAlpha"), {groups[0].candidates()[1]}));
    QCOMPARE(model.orphanGroups()[0].candidates().first().id(), refusedID);
    QCOMPARE(model.orphanGroups()[1], groups[2]);
    // The selection shrinks to the refused candidate alone.
    QCOMPARE(model.selectedOrphanCandidateIDs(), QSet<QString>{refusedID});
    // The list models hold the leftovers left as the pruned group's members, and the
    // session's items as its members.
    const QModelIndex alpha = model.orphanGroupsModel()->index(0);
    QCOMPARE(model.orphanGroupsModel()->rowCount(alpha), 1);
    QCOMPARE(model.orphanGroupsModel()->index(0, 0, alpha).data(CandidateRows::IdRole).toString(), refusedID);
    QVERIFY(model.orphanGroupsModel()->index(0, 0, alpha).data(CandidateRows::SelectedRole).toBool());
    const QModelIndex recorded = model.historyModel()->index(0);
    QCOMPARE(model.historyModel()->rowCount(recorded), 5);
    // Row 4 under the session's row is its fifth item, in session order.
    QCOMPARE(model.historyModel()->index(4, 0, recorded).data(HistoryItemRows::ItemIdRole).toString(),
             session.items().at(4).idText());
    QCOMPARE(storedHistory(harness).size(), 1);
    QVERIFY(!QFileInfo::exists(alphaPrefs));
}

void CleanupRunsTest::historyThatCannotBeWritten()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    // A first run is recorded; the second cannot be.
    const QSet<QString> all = model.selectedCandidateIDs();
    // The first run takes only the preferences file, so the next scan still finds the other
    // candidates.
    model.setSelectedCandidateIDs({idOf(leftoverPaths(harness)[0])});
    runToTheEnd(model, [&] { model.moveSelectedToTrash(); });
    const QList<CleanupSession> history = model.history();
    QCOMPARE(history.size(), 1);
    // Back to the drop screen and a fresh scan of the same bundle, which lists what the first run
    // left.
    model.showDropMode();
    model.scan(harness.record(bundle));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    model.selectAllRemovable();
    // Refusing the support folder makes every history write under it fail.
    harness.historyFiles->refusedWrites = {JsonFile::supportFolder(*harness.historyFiles)};

    runToTheEnd(model, [&] { model.moveSelectedToTrash(); });
    if (QTest::currentTestFailed())
        return;

    // The description the store's own write gives.
    QString description;
    // Repeating the write through a store over the same refusing manager gives the exact
    // description the controller has to show.
    try {
        HistoryStore(harness.historyFiles).append(*model.lastCleanupSession());
    } catch (const PlatformError &error) {
        description = error.localizedDescription();
    }
    QVERIFY(!description.isEmpty());
    QCOMPARE(model.statusMessage(), "Cleanup completed, but history could not be saved: " + description);
    // A failed history write does not turn the run into an issue; the mode stays success.
    QCOMPARE(model.mode(), KorvaneMode::success);
    // Five items: the bundle and the four leftovers the first run left behind.
    QCOMPARE(model.lastCleanupSession()->cleanedCount(), 5);
    // Both the published history and the file stay at the first run's single entry.
    QCOMPARE(model.history(), history);
    QCOMPARE(storedHistory(harness), history);
    QVERIFY(!model.isCleanupRunning());
}

void CleanupRunsTest::keptSessionSurvivesARefresh_data()
{
    QTest::addColumn<bool>("finderRecovery"); // the unstored session is the stored one, recovered with Finder
    QTest::newRow("new session") << false;
    QTest::newRow("Finder recovery of a stored session") << true;
}

// A session whose write failed is kept; "Refresh Inventory" reads the file, which lacks it
// (or holds its older form), and the next good write stores it all the same, in its place.
void CleanupRunsTest::keptSessionSurvivesARefresh()
{
    QFETCH(bool, finderRecovery);
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    // The Finder case starts from the two-failure run, and the other case from a run of one
    // leftover.
    if (finderRecovery) {
        runWithTwoOfFiveFailed(harness);
    } else {
        scanToolWithLeftovers(harness, &bundle);
        if (QTest::currentTestFailed())
            return;
        model.setSelectedCandidateIDs({idOf(leftoverPaths(harness)[0])});
        runToTheEnd(model, [&] { model.moveSelectedToTrash(); });
    }
    if (QTest::currentTestFailed())
        return;
    const CleanupSession first = *model.lastCleanupSession();
    QCOMPARE(storedHistory(harness).size(), 1);

    // Both managers switch roles: history writes now fail, and moves now succeed.
    harness.historyFiles->refusedWrites = {JsonFile::supportFolder(*harness.historyFiles)};
    harness.cleanupFiles->refusedWrites = {};
    runToTheEnd(model, [&] {
        if (finderRecovery) {
            model.moveFailedItemsWithFinder();
        } else {
            model.setSelectedCandidateIDs({idOf(leftoverPaths(harness)[1])});
            model.moveSelectedToTrash();
        }
    });
    if (QTest::currentTestFailed())
        return;
    const CleanupSession kept = *model.lastCleanupSession();
    QVERIFY(model.statusMessage()->startsWith(QStringLiteral("Cleanup completed, but history could not be saved: ")));
    // With Finder recovery, the kept session is the stored one, merged; otherwise it is a new
    // session.
    QCOMPARE(finderRecovery, kept.id() == first.id());

    // Reload reads the file, which lacks the kept session or holds only its older form.
    model.reload();
    QVERIFY(drainBackgroundWork());
    QCOMPARE(storedHistory(harness).size(), 1);
    QCOMPARE(model.history(), storedHistory(harness)); // the History tab shows what the file holds

    harness.historyFiles->refusedWrites = {};
    // A third run whose history write succeeds; the kept session must be written along with it.
    model.setSelectedCandidateIDs({idOf(leftoverPaths(harness)[finderRecovery ? 0 : 2])});
    runToTheEnd(model, [&] { model.moveSelectedToTrash(); });
    if (QTest::currentTestFailed())
        return;
    const CleanupSession last = *model.lastCleanupSession();
    const QList<CleanupSession> stored = storedHistory(harness);
    QList<QUuid> ids;
    for (const CleanupSession &session : stored)
        ids.append(session.id());
    // Newest first. The new-session case has three entries, the kept one included. The Finder case
    // has two, the first ID now holding the recovered form.
    QCOMPARE(ids, finderRecovery ? (QList<QUuid>{last.id(), first.id()})
                                 : (QList<QUuid>{last.id(), kept.id(), first.id()}));
    // stored[1] is the kept session in both cases, with its outcomes as the controller last had
    // them, not the file's older form.
    QCOMPARE(statuses(stored[1]), statuses(kept));
    QCOMPARE(model.history(), stored);
}

void CleanupRunsTest::nothingSelected()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    // Without an application nothing happens.
    model.moveSelectedToTrash();
    // Nothing is reported either: the status message stays absent.
    QCOMPARE(model.statusMessage(), std::nullopt);

    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    model.setSelectedCandidateIDs({});
    model.moveSelectedToTrash();
    // An empty selection stops the run before it starts, and the results screen stays.
    QCOMPARE(model.statusMessage(), QStringLiteral("Select at least one item first."));
    QVERIFY(!model.isCleanupRunning());
    QCOMPARE(model.mode(), KorvaneMode::results);

    // An open Leftovers tab without a selection stays open.
    model.showAdvanced(AdvancedDestination::leftovers);
    // The orphan scan runs in the background, so the test waits for it before trying to move.
    QTRY_VERIFY_WITH_TIMEOUT(!model.isOrphanScanRunning(), hangBoundMs);
    model.moveSelectedOrphansToTrash();
    QCOMPARE(model.statusMessage(), QStringLiteral("Select leftover items to clean."));
    // The sheet stays open because nothing ran.
    QCOMPARE(model.advancedDestination(), AdvancedDestination::leftovers);
    QVERIFY(!model.isCleanupRunning());
    // No run means no history entry.
    QCOMPARE(storedHistory(harness).size(), 0);
}

void CleanupRunsTest::removeDuringARunDoesNothing()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    const QString first = idOf(leftoverPaths(harness)[0]);
    model.setSelectedCandidateIDs({first});
    TextLog log(model);

    // The second request comes while the first run is going, and with everything selected; it is
    // ignored, so only one summary and one entry follow and the bundle stays.
    runToTheEnd(model, [&] {
        model.moveSelectedToTrash();
        model.selectAllRemovable();
        model.moveSelectedToTrash();
    });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(log.status, (QStringList{movingText, QStringLiteral("1 item moved to Trash.")}));
    QCOMPARE(candidateIDs(*model.lastCleanupSession()), QStringList{first});
    QCOMPARE(storedHistory(harness).size(), 1);
    QVERIFY(QFileInfo::exists(bundle));
}

void CleanupRunsTest::revealFirstCleanupIssue()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    // The first problem item (in session order) is the refused preferences file; a later
    // one is refused too.
    const QStringList leftovers = leftoverPaths(harness);
    // Refusals at indices 0 and 4 give two issues to choose between.
    harness.cleanupFiles->refusedWrites = {leftovers[0], leftovers[4]};
    runToTheEnd(model, [&] { model.moveSelectedToTrash(); });
    const CleanupSession session = *model.lastCleanupSession();
    const auto firstIssue = std::find_if(session.items().begin(), session.items().end(),
                                         [](const CleanupHistoryItem &item) { return item.status() != Status::movedToTrash; });
    QVERIFY(firstIssue != session.items().end());
    const QUrl url = firstIssue->originalURL();
    // Either refusal may come first in session order, so the expected URL is taken from the
    // session itself.
    QVERIFY(url.toLocalFile() == leftovers[0] || url.toLocalFile() == leftovers[4]);

    model.revealFirstCleanupIssue();
    // While the file exists, the file itself is revealed.
    QCOMPARE(harness.revealer->revealed, (QList<QList<QUrl>>{{url}}));

    // The file is gone: its folder is shown.
    QVERIFY(QDir().rename(url.toLocalFile(), url.toLocalFile() + ".moved"));
    model.revealFirstCleanupIssue();
    // Once the file has moved away, its parent folder is revealed instead, with a trailing slash.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).path() + "/");
    QCOMPARE(harness.revealer->revealed.last(), QList<QUrl>{folder});
    QCOMPARE(harness.revealer->revealed.size(), 2);
}

void CleanupRunsTest::everyChangeOfARunIsNotified()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    harness.cleanupFiles->refusedWrites = {bundle, leftoverPaths(harness)[2]};
    // Created after the scan, so only changes caused by the runs are checked.
    PropertyWatcher watcher(&model);

    // Each check fails with the stage's name and the list of properties that changed without a
    // signal.
    const auto check = [&](const char *name) {
        const QStringList unnotified = watcher.unnotifiedChanges();
        QVERIFY2(unnotified.isEmpty(), qPrintable(QString::fromLatin1(name) + ": " + unnotified.join(", ")));
    };
    // Through both passes, then "Move with Finder" for the leftover that stayed.
    model.moveSelectedToTrash();
    check("run started");
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QVERIFY(drainBackgroundWork());
    check("run ended");
    QCOMPARE(model.mode(), KorvaneMode::cleanupIssues);
    // After the administrator pass, only the refused leftover is left for Finder.
    model.moveFailedItemsWithFinder();
    check("Finder run started");
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QVERIFY(drainBackgroundWork());
    check("Finder run ended");
    QCOMPARE(model.mode(), KorvaneMode::success);

    // The runs must have changed each of these properties at some point, so the watcher really
    // observed them.
    const QStringList expected{"mode", "selectedCandidateIDs", "lastCleanupSession", "history", "statusMessage",
                               "isBusy", "isCleanupRunning", "cleanupStatusText", "selectedCandidates"};
    for (const QString &name : expected)
        QVERIFY2(watcher.changed().contains(name), qPrintable(name));
}

void CleanupRunsTest::passOfAGoneControllerIsDropped()
{
    ControllerHarness harness;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    harness.cleanupFiles->refusedWrites = {bundle}; // the run would go on to a second pass
    harness.model->moveSelectedToTrash();
    QVERIFY(harness.model->isCleanupRunning());
    // The controller is destroyed while the direct pass is still running in the pool.
    harness.model.reset();

    QVERIFY(drainBackgroundWork());
    // The direct pass ran; its result found no controller, so nothing followed it.
    QVERIFY(!QFileInfo::exists(leftoverPaths(harness)[0]));
    // The bundle stays in place, since the administrator pass never started.
    QVERIFY(QFileInfo::exists(bundle));
    QVERIFY(harness.adminTrashProvider->sessions().isEmpty());
    // No history entry either, since recording follows the passes.
    QCOMPARE(storedHistory(harness).size(), 0);
}

// A run recorded into a large history whose write is held: the screen and the status line
// change at once, the event loop goes on turning and the History tab keeps what it showed;
// once written, it lists the session first, above every stored one.
void CleanupRunsTest::recordingLeavesTheEventLoopAnswering()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    const QString historyPath = HistoryStore(harness.historyFiles).filePath();
    QVERIFY(QDir().mkpath(QFileInfo(historyPath).path()));
    // Writes a large history file through the real file manager before start-up loads it.
    FileManager::defaultManager()->writeFileAtomically(historyPath, largeHistoryDocument(2000000));
    model.startUp();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isInventoryLoading(), hangBoundMs);
    const QList<CleanupSession> stored = model.history();
    QVERIFY(stored.size() > 1);
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    model.setSelectedCandidateIDs({idOf(leftoverPaths(harness)[0])});
    // Holds the history write the run will queue at its end.
    harness.historyFiles->holdWrites = true;

    runUntilItEnds(model, [&] { model.moveSelectedToTrash(); });
    if (QTest::currentTestFailed())
        return;
    // The write waits at the gate, while the screen has already moved to the outcome.
    QTRY_COMPARE_WITH_TIMEOUT(harness.historyFiles->inFlight(), 1, hangBoundMs);
    QCOMPARE(model.mode(), KorvaneMode::success);
    QCOMPARE(model.statusMessage(), QStringLiteral("1 item moved to Trash."));
    // The History tab keeps the stored list until the write finishes.
    QCOMPARE(model.history(), stored);
    bool fired = false;
    // A timer firing proves the event loop keeps running while the write is held.
    QTimer::singleShot(1, &model, [&] { fired = true; });
    QTRY_VERIFY(fired);
    QCOMPARE(harness.historyFiles->inFlight(), 1);

    harness.historyFiles->release.release();
    // After the release, the list grows by one, with the new session first and the stored ones
    // after it unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(model.history().size(), stored.size() + 1, hangBoundMs);
    QCOMPARE(model.history().first().id(), model.lastCleanupSession()->id());
    QCOMPARE(model.history().mid(1), stored);
    QCOMPARE(storedHistory(harness), model.history());
    QCOMPARE(model.statusMessage(), QStringLiteral("1 item moved to Trash."));
}

// Runs that end while the write of the first is held, with "Refresh Inventory" between
// them: each step starts from what the one before it left, so the file holds every session
// once, newest first, and the Finder recovery replaced its session's entry in place.
void CleanupRunsTest::runsEndingDuringAWriteAreAllRecorded()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    const QStringList leftovers = leftoverPaths(harness);
    QSet<QString> ids;
    for (const QString &path : leftovers)
        ids.insert(idOf(path));
    model.setSelectedCandidateIDs(ids);
    harness.cleanupFiles->refusedWrites = {leftovers[1], leftovers[3]};
    harness.historyFiles->holdWrites = true;

    runUntilItEnds(model, [&] { model.moveSelectedToTrash(); });
    // The first run's write is held; the next two runs end while it still waits.
    QTRY_COMPARE_WITH_TIMEOUT(harness.historyFiles->inFlight(), 1, hangBoundMs);
    const CleanupSession first = *model.lastCleanupSession();
    QCOMPARE(first.failedCount(), 2);
    runUntilItEnds(model, [&] { model.moveFailedItemsWithFinder(); });
    // The Finder pass merges into the first session and keeps its ID.
    QCOMPARE(model.lastCleanupSession()->id(), first.id());
    // Reload happens while the first write is still held.
    model.reload();
    model.setSelectedCandidateIDs({idOf(bundle)});
    runUntilItEnds(model, [&] { model.moveSelectedToTrash(); });
    if (QTest::currentTestFailed())
        return;
    const CleanupSession last = *model.lastCleanupSession();
    QCOMPARE(harness.historyFiles->inFlight(), 1);
    // Nothing is published while the first write is held, even after the reload.
    QCOMPARE(model.history(), QList<CleanupSession>());

    // Clearing holdWrites first lets every later write pass without a permit; the one release
    // frees the held write.
    harness.historyFiles->holdWrites = false;
    harness.historyFiles->release.release();
    QVERIFY(drainBackgroundWork());
    const QList<CleanupSession> stored = storedHistory(harness);
    // Two entries, not three, because the Finder pass replaced the first session's entry in place.
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].id(), last.id());
    QCOMPARE(stored[1].id(), first.id());
    // The stored first session holds the Finder recovery's outcome, all five moved.
    QCOMPARE(statuses(stored[1]), QList<Status>(5, Status::movedToTrash));
    QCOMPARE(model.history(), stored);
}

// A Smart Delete event for the bundle a run moved is Korvane's own removal also while that
// run's history write is held and a later run has ended since.
void CleanupRunsTest::ownRemovalStillBeingWrittenIsNotScanned()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    // inHome puts the bundle in the home's Applications folder, so the direct pass moves it into
    // the Trash as a folder.
    scanToolWithLeftovers(harness, &bundle, "Tool.app", true);
    if (QTest::currentTestFailed())
        return;
    harness.historyFiles->holdWrites = true;
    model.setSelectedCandidateIDs({idOf(bundle)});
    runUntilItEnds(model, [&] { model.moveSelectedToTrash(); });
    QTRY_COMPARE_WITH_TIMEOUT(harness.historyFiles->inFlight(), 1, hangBoundMs);
    const std::optional<QUrl> trashed = model.lastCleanupSession()->items().first().trashedURL();
    QVERIFY(trashed && QFileInfo(trashed->toLocalFile()).isDir());
    // A second run ends while the first run's write is still held.
    model.setSelectedCandidateIDs({idOf(leftoverPaths(harness)[0])});
    runUntilItEnds(model, [&] { model.moveSelectedToTrash(); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(model.history(), QList<CleanupSession>());

    SmartDeleteEventStore events(FileManager::defaultManager(), QUrl::fromLocalFile(harness.supportPath()));
    // The event names the trashed bundle's location, as a deletion seen in the Trash would.
    QVERIFY(events.savePendingEventIfNew(SmartDeleteEvent(QUuid::createUuid(), *trashed, std::nullopt, std::nullopt,
                                                          QDateTime::currentDateTimeUtc())));
    model.consumePendingSmartDeleteEvent();
    QVERIFY(!events.loadPendingEvent());
    // The event is recognised as the application's own removal: no scan starts, and the outcome
    // screen stays.
    QCOMPARE(model.mode(), KorvaneMode::success);
    QVERIFY(!model.isScanning());

    harness.historyFiles->holdWrites = false;
    harness.historyFiles->release.release();
    QVERIFY(drainBackgroundWork());
    // Both runs are written once the gate opens.
    QCOMPARE(storedHistory(harness).size(), 2);
}

// The quit path (SIGTERM and the Quit command end the event loop, then the controller is
// destroyed) while a history write is held: the teardown waits for the write, so the file
// holds the session once it returns.
void CleanupRunsTest::teardownDuringAWriteKeepsTheSession()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QString bundle;
    scanToolWithLeftovers(harness, &bundle);
    if (QTest::currentTestFailed())
        return;
    model.setSelectedCandidateIDs({idOf(leftoverPaths(harness)[0])});
    harness.historyFiles->holdWrites = true;
    runUntilItEnds(model, [&] { model.moveSelectedToTrash(); });
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(harness.historyFiles->inFlight(), 1, hangBoundMs);
    const QUuid session = model.lastCleanupSession()->id();

    // Let through from another thread, well after the teardown has begun: a teardown that
    // did not wait would have returned long before.
    std::thread releaser([&harness] {
        // Waits long enough that a teardown which did not wait for the write would have returned
        // already.
        QThread::msleep(200);
        harness.historyFiles->release.release();
    });
    // reset is expected to block in the controller's teardown until the held write is let through.
    harness.model.reset();
    // Read right after reset, with no drain, so the session must already be in the file.
    const QList<CleanupSession> stored = storedHistory(harness);
    releaser.join();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().id(), session);
}

KORVANE_TEST_MAIN(CleanupRunsTest)
#include "tst_cleanupruns.moc"
