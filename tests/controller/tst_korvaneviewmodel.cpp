/*
 * Drives the Korvane view model through its public operations and checks what they publish. The
 * operations are inventory loads, search, scans, dropped URLs, selections, orphan scans and
 * navigation; the checks cover properties, status texts, notify signals and list-model row
 * changes. Each test builds its own ControllerHarness with bundles and leftover files in a fixture
 * and works on the model it holds. Background work runs on the global QThreadPool, so tests wait
 * with QTRY_* macros and drainBackgroundWork. A gate and a delay on the harness's file access hold
 * a scan at a known point, which lets tests check cancellation, replacement and a responsive event
 * loop. cleanup drains the pool after every test, so one test's tasks cannot report into the next.
 */
#include "ControllerHarness.h"
#include "KorvaneTestMain.h"
#include "ModelChangeLog.h"
#include "PropertyWatcher.h"
#include "BundleBuilder.h"
#include "formatting/KorvaneFormatting.h"
#include "scanning/AppScanner.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <QThreadPool>

#include <sys/stat.h>

namespace {

// Status text once an inventory load has ended, and also after returning to drop mode; many tests
// wait for it to know a load is over.
const QString ready = QStringLiteral("Ready");
// Status text while an inventory load runs. It ends in a single ellipsis character, unlike the
// orphan scan's "Scanning leftovers...", which uses three dots.
const QString loadingApps = QStringLiteral("Loading installed apps\u2026");

// Keeps the order of the records, so comparing the result checks both which apps are listed and
// how they are sorted.
QStringList names(const QList<AppRecord> &apps)
{
    QStringList result;
    for (const AppRecord &app : apps)
        result.append(app.name());
    return result;
}


// Waits until every background task has ended and its queued results were delivered.
bool drainBackgroundWork()
{
    // A timeout returns false, so the caller's QVERIFY fails instead of the test hanging.
    if (!QThreadPool::globalInstance()->waitForDone(hangBoundMs))
        return false;
    // Results posted from worker threads as queued calls reach the model only when the main event
    // loop runs; one pass delivers those already posted. Callers that expect a delivered result to
    // start more work wrap this in QTRY_VERIFY, so waiting and delivering repeat until their
    // condition holds.
    QCoreApplication::processEvents();
    return true;
}

// Builds a candidate by hand, outside any scan, for the selection rules: caches category, low
// confidence, scanner evidence on the given path, the given size, and the blocked flag passed on
// as is.
FileCandidate orphanCandidate(const QString &path, qint64 size, bool blocked)
{
    return FileCandidate(QUrl::fromLocalFile(path), CandidateCategory::caches, Confidence::low,
                         Evidence(QStringLiteral("Scanner"), QStringLiteral("Orphan."), path), size,
                         std::nullopt, blocked, false);
}

// An application's leftovers that the orphan finder puts in one group of two candidates.
void addOrphan(const LibraryFixture &fixture, const QString &identifier)
{
    // A small preferences file and a 9000-byte saved-state file, so the group's total size is not
    // zero and its two members differ in size.
    fixture.userLibrary().file(QStringLiteral("Preferences/") + identifier + QStringLiteral(".plist"), "prefs");
    fixture.userLibrary().file(QStringLiteral("Saved Application State/") + identifier +
                                   QStringLiteral(".savedState/windows.plist"),
                               QByteArray(9000, 's'));
}

} // namespace

// QtTest runs the private slots in declaration order, pairs each x_data slot with x, and calls
// cleanup after every test function and data row.
class KorvaneViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Fails the test that just ran if its pool tasks do not end within hangBoundMs.
    void cleanup();

    void startsIdle();
    void everyChangeIsNotified();

    void secondLoadPublishesAlone();
    void ignoreListsFilterTheListing_data();
    void ignoreListsFilterTheListing();
    void ignoredAppsAreOnlyHiddenFromTheListing();
    void sizesArriveOneByOne();
    void searchFiltersApps_data();
    void searchFiltersApps();

    void scanShowsItsResult();
    void homebrewLookupFollowsTheSetting_data();
    void homebrewLookupFollowsTheSetting();
    void replacedScanShowsOnlyTheSecond();
    void cancelScanIsImmediateAndFinal();
    void failedScanKeepsResultsModeEmpty();
    void droppedURLs_data();
    void droppedURLs();
    void droppedBundleJoinsAppsInNameOrder();
    void droppedBundleInTheTrashIsNotListed_data();
    void droppedBundleInTheTrashIsNotListed();
    void droppedBundleWithFifoInfoAnswersAtOnce();
    void copiesOfOneApplicationStayApart();
    void oneBundleIsOneRowWhicheverLinkLedToIt_data();
    void oneBundleIsOneRowWhicheverLinkLedToIt();
    void selectionButtons();
    void navigationLeavesAScan();
    void loadDuringAScanSaysReady();
    void scanLeavesTheMainThreadFree();

    void orphanScanTexts();
    void orphanGroupSelection();
    void revealFirstSelectedOrphan();
    void leftoversTabScansOnce();

    void listModelsFollowTheController();
};

void KorvaneViewModelTest::cleanup()
{
    QVERIFY(drainBackgroundWork());
}

void KorvaneViewModelTest::startsIdle()
{
    // A fresh harness gives a model in drop mode with no apps, result, selections, history or
    // groups, default settings with the Homebrew lookup on, and every status unknown.
    ControllerHarness harness;
    const KorvaneViewModel &model = *harness.model;
    QCOMPARE(model.mode(), KorvaneMode::drop);
    QCOMPARE(model.advancedDestination(), std::nullopt);
    QVERIFY(model.apps().isEmpty());
    QCOMPARE(model.selectedApp(), std::nullopt);
    QCOMPARE(model.searchText(), QString());
    QCOMPARE(model.scanResult(), std::nullopt);
    QVERIFY(model.selectedCandidateIDs().isEmpty());
    QVERIFY(model.selectedOrphanCandidateIDs().isEmpty());
    QCOMPARE(model.lastCleanupSession(), std::nullopt);
    QVERIFY(model.history().isEmpty());
    QCOMPARE(model.settings(), KorvaneSettings());
    QVERIFY(model.settings().homebrewIntegrationEnabled);
    QVERIFY(model.orphanGroups().isEmpty());
    QCOMPARE(model.zapPlan(), std::nullopt);
    QCOMPARE(model.statusMessage(), std::nullopt);
    QVERIFY(!model.isBusy());
    QVERIFY(!model.isInventoryLoading());
    QVERIFY(!model.isScanning());
    QVERIFY(!model.isOrphanScanRunning());
    QCOMPARE(model.orphanScanCompletedAt(), std::nullopt);
    QVERIFY(!model.isCleanupRunning());
    // cleanupStatusText has a fixed text even while no cleanup runs.
    QCOMPARE(model.cleanupStatusText(), QStringLiteral("Moving items to Trash..."));
    QCOMPARE(model.smartDeleteStatus(), SmartDeleteServiceStatus::unknown);
    QCOMPARE(model.fullDiskAccessStatus(), FullDiskAccessStatus::unknown);

    // Worked example of the empty summary: a count of 0 takes the plural "items" and zero bytes is
    // written "Zero KB".
    QCOMPARE(model.selectedItemSummary(), QStringLiteral("0 items selected \u00b7 Zero KB"));
    QCOMPARE(model.orphanSelectionSummary(), QStringLiteral("0 items selected \u00b7 Zero KB"));
    QCOMPARE(model.resultTitle(), QStringLiteral("No files were found"));
    QCOMPARE(model.resultSizeText(), QStringLiteral("Zero KB"));
    QCOMPARE(model.removalWarningText(), std::nullopt);
    QCOMPARE(model.orphanScanSummaryText(), QStringLiteral("0 groups"));
    // Building the model starts no background task.
    QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
}

void KorvaneViewModelTest::everyChangeIsNotified()
{
    // Leftovers for Bar give the scan candidates, the orphan gives the leftovers tab a group, and
    // a second app lets the search narrow the list.
    ControllerHarness harness;
    harness.fixture.addLeftovers(QStringLiteral("com.foo.bar"), QStringLiteral("Bar"));
    addOrphan(harness.fixture, QStringLiteral("com.gone.app"));
    harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar"));
    harness.addApp(QStringLiteral("Other"), QStringLiteral("com.other"));
    KorvaneViewModel &model = *harness.model;
    PropertyWatcher watcher(&model);
    // Every property must have a notify signal, or the watcher could not tell a silent change from
    // no change.
    QCOMPARE(watcher.propertiesWithoutNotifySignal(), QStringList());

    // Runs one operation, waits until done holds, drains the pool so late results land too, then
    // requires the watcher to report no changed property whose signal was not emitted. The name
    // labels the failure.
    const auto step = [&](const char *name, const std::function<void()> &operation,
                          const std::function<bool()> &done) {
        operation();
        QTRY_VERIFY2_WITH_TIMEOUT(done(), name, hangBoundMs);
        QVERIFY(drainBackgroundWork());
        const QStringList unnotified = watcher.unnotifiedChanges();
        QVERIFY2(unnotified.isEmpty(), qPrintable(QString::fromLatin1(name) + ": " + unnotified.join(", ")));
    };
    // isBusy covers loads, scans and orphan scans (the other tests show it true for each), so one
    // predicate serves every step.
    const auto idle = [&] { return !model.isBusy(); };

    step("load", [&] { model.startInventoryLoad(); }, idle);
    step("search", [&] { model.setSearchText(QStringLiteral("bar")); }, idle);
    // After the search for "bar" the first filtered app is Bar, whose leftovers give the scan
    // candidates to select.
    step("scan", [&] { model.scan(model.filteredApps().first()); }, idle);
    step("select all", [&] { model.selectAllRemovable(); }, idle);
    // Unselecting a default candidate changes the selection and every value derived from it.
    step("toggle", [&] { model.toggleSelection(model.scanResult()->candidates().first(), false); }, idle);
    // Opening the leftovers tab with no groups starts an orphan scan.
    step("leftovers", [&] { model.showAdvanced(AdvancedDestination::leftovers); }, idle);
    step("all orphans", [&] { model.selectAllOrphans(); }, idle);
    step("settings", [&] {
        KorvaneSettings settings;
        settings.homebrewIntegrationEnabled = false;
        model.setSettings(settings);
    }, idle);
    step("close sheet", [&] { model.setAdvancedDestination(std::nullopt); }, idle);
    step("browser", [&] { model.showAppBrowser(); }, idle);
    step("drop mode", [&] { model.showDropMode(); }, idle);
    // scanOrphans empties the orphan selection at once, which changes it after "all orphans".
    step("orphan selection cleared", [&] { model.scanOrphans(); }, idle);

    // Part of the state is written by the cleanup runs, the settings panel and start-up.
    QStringList expected{"mode", "advancedDestination", "apps", "selectedApp", "searchText",
                         "scanResult", "selectedCandidateIDs", "selectedOrphanCandidateIDs",
                         "settings", "orphanGroups", "statusMessage", "orphanScanCompletedAt",
                         "filteredApps", "selectedCandidates", "selectedBytes",
                         "selectedItemSummary", "resultTitle", "resultSizeText",
                         "orphanCandidates", "selectedOrphanCandidates", "selectedOrphanBytes",
                         "orphanSelectionSummary", "orphanScanSummaryText", "canSelectAllOrphans"};
    // Only presence is checked: a property missing from this list may also have changed without
    // failing the test.
    QStringList changed = watcher.changed();
    for (const QString &name : expected)
        QVERIFY2(changed.contains(name), qPrintable(name));
}

void KorvaneViewModelTest::secondLoadPublishesAlone()
{
    // Two loads are started back to back with different settings. The test shows that only the
    // second one's listing ever reaches apps.
    ControllerHarness harness;
    harness.addApp(QStringLiteral("Alpha"), QStringLiteral("com.alpha"));
    harness.addApp(QStringLiteral("Beta"), QStringLiteral("com.beta"));
    KorvaneViewModel &model = *harness.model;
    QList<QStringList> published;
    QStringList statuses;
    // Records every published list, including the size updates that follow the listing.
    connect(&model, &KorvaneViewModel::appsChanged, this, [&] { published.append(names(model.apps())); });
    connect(&model, &KorvaneViewModel::statusMessageChanged, this,
            [&] { statuses.append(model.statusMessage().value_or(QString())); });

    // The first load hides Beta; the second does not.
    KorvaneSettings hiding;
    hiding.ignoredBundleIDs = {QStringLiteral("com.beta")};
    model.setSettings(hiding);
    model.startInventoryLoad();
    // The second start comes while the first load runs, so the first is replaced before it
    // publishes anything.
    model.setSettings(KorvaneSettings());
    model.startInventoryLoad();
    // The status is set at once, before any background work ends.
    QCOMPARE(model.statusMessage(), loadingApps);
    QVERIFY(model.isInventoryLoading());
    QVERIFY(model.isBusy());

    QTRY_VERIFY(!model.isInventoryLoading());
    QVERIFY(drainBackgroundWork());
    QVERIFY(!published.isEmpty());
    // Every publication holds Beta, so the first load's list without Beta never arrived, not even
    // for a moment.
    for (const QStringList &list : published)
        QCOMPARE(list, (QStringList{"Alpha", "Beta"}));
    // Exactly one loading and one ready text: the second start adds no entry of its own and the
    // replaced load reports no end.
    QCOMPARE(statuses, (QStringList{loadingApps, ready}));
    QVERIFY(!model.isBusy());
}

void KorvaneViewModelTest::ignoreListsFilterTheListing_data()
{
    // Ignored identifiers and paths are matched exactly, as the rows show.
    QTest::addColumn<QStringList>("ignoredIDs");
    QTest::addColumn<QStringList>("ignoredPathSuffixes"); // below the applications folder
    QTest::addColumn<QStringList>("expected");

    const QStringList all{"Alpha", "Beta", "Plain"};
    QTest::newRow("nothing ignored") << QStringList{} << QStringList{} << all;
    QTest::newRow("identifier") << QStringList{"com.beta"} << QStringList{} << QStringList{"Alpha", "Plain"};
    // "COM.BETA" leaves com.beta listed: identifiers are compared with case.
    QTest::newRow("identifier in other case") << QStringList{"COM.BETA"} << QStringList{} << all;
    // A prefix of an identifier hides nothing; only the whole identifier counts.
    QTest::newRow("identifier prefix") << QStringList{"com.bet"} << QStringList{} << all;
    // A path entry can hide an app that has no identifier at all.
    QTest::newRow("path of an app without identifier")
        << QStringList{} << QStringList{"/Plain.app"} << QStringList{"Alpha", "Beta"};
    // A trailing slash is another spelling and matches nothing; paths are not normalised before
    // comparison.
    QTest::newRow("path with trailing slash") << QStringList{} << QStringList{"/Plain.app/"} << all;
    // "/../Applications/Plain.app" names the same bundle but is not resolved, so Plain stays.
    QTest::newRow("path spelled with ..")
        << QStringList{} << QStringList{"/../Applications/Plain.app"} << all;
    // Both lists apply at once: Alpha is hidden by identifier and Beta by path.
    QTest::newRow("both lists") << QStringList{"com.alpha"} << QStringList{"/Beta.app"}
                                << QStringList{"Plain"};
}

void KorvaneViewModelTest::ignoreListsFilterTheListing()
{
    QFETCH(QStringList, ignoredIDs);
    QFETCH(QStringList, ignoredPathSuffixes);
    QFETCH(QStringList, expected);

    ControllerHarness harness;
    harness.addApp(QStringLiteral("Alpha"), QStringLiteral("com.alpha"));
    harness.addApp(QStringLiteral("Beta"), QStringLiteral("com.beta"));
    harness.addApp(QStringLiteral("Plain"), std::nullopt);
    KorvaneViewModel &model = *harness.model;
    KorvaneSettings settings;
    // Builds the set from the row's list; an empty row gives an empty set.
    settings.ignoredBundleIDs = QSet<QString>(ignoredIDs.begin(), ignoredIDs.end());
    for (const QString &suffix : ignoredPathSuffixes)
        settings.ignoredPaths.insert(harness.fixture.applicationsPath() + suffix);
    model.setSettings(settings);

    model.startInventoryLoad();
    // Waiting for the ready text rather than the app count also covers rows where no app is
    // listed.
    QTRY_COMPARE(model.statusMessage(), ready);
    QCOMPARE(names(model.apps()), expected);
}

void KorvaneViewModelTest::ignoredAppsAreOnlyHiddenFromTheListing()
{
    ControllerHarness harness;
    // addApp returns the bundle's path, used below as the dropped URL.
    const QString hidden = harness.addApp(QStringLiteral("Hidden"), QStringLiteral("com.hidden.tool"));
    addOrphan(harness.fixture, QStringLiteral("com.hidden.tool"));
    KorvaneViewModel &model = *harness.model;
    KorvaneSettings settings;
    settings.ignoredBundleIDs = {QStringLiteral("com.hidden.tool")};
    model.setSettings(settings);
    model.startInventoryLoad();
    QTRY_COMPARE(model.statusMessage(), ready);
    // The only app is ignored, so the listing is empty.
    QVERIFY(model.apps().isEmpty());

    // The orphan scan sees only the listed applications.
    model.scanOrphans();
    QTRY_VERIFY(!model.isOrphanScanRunning());
    // The hidden app does not count as installed, so its two leftover files form one orphan group.
    QCOMPARE(model.orphanGroups().size(), 1);

    // A dropped ignored application is still scanned.
    model.handleDroppedURL(QUrl::fromLocalFile(hidden));
    // A drop puts the app into the list even though the ignore list names it.
    QCOMPARE(names(model.apps()), QStringList{"Hidden"});
    QTRY_VERIFY(!model.isScanning());
    QCOMPARE(model.scanResult()->app().name(), QStringLiteral("Hidden"));
}

void KorvaneViewModelTest::sizesArriveOneByOne()
{
    ControllerHarness harness;
    // Each bundle ID is "com." plus the name, so each app has its own identifier.
    for (const char *name : {"Alpha", "Beta", "Gamma"})
        harness.addApp(QString::fromLatin1(name), QStringLiteral("com.") + QString::fromLatin1(name));
    KorvaneViewModel &model = *harness.model;
    QList<QList<qint64>> sizes;
    bool selected = false;
    // Runs on every apps publication. It checks that the order never changes and records each
    // app's size at that moment.
    connect(&model, &KorvaneViewModel::appsChanged, this, [&] {
        QCOMPARE(names(model.apps()), (QStringList{"Alpha", "Beta", "Gamma"}));
        QList<qint64> now;
        for (const AppRecord &app : model.apps())
            now.append(app.sizeBytes());
        sizes.append(now);
        if (!selected) { // the listing itself: pick Beta before any size is known
            selected = true;
            // Selecting Beta on the first publication checks that later size updates also refresh
            // the selected record.
            model.setSelectedApp(model.apps().at(1));
        }
    });

    model.startInventoryLoad();
    // Four publications: the listing itself, then one per app once its size is known.
    QTRY_VERIFY(sizes.size() == 4);
    QVERIFY(drainBackgroundWork());
    QCOMPARE(sizes.size(), 4);
    // The listing is published before any size is known, with 0 as each size.
    QCOMPARE(sizes[0], (QList<qint64>{0, 0, 0}));
    // One more application sized per update, in list order.
    for (int update = 1; update <= 3; ++update) {
        for (int index = 0; index < 3; ++index)
            QCOMPARE(sizes[update][index] > 0, index < update);
    }
    // The selected copy of Beta carries the size measured after it was selected.
    QCOMPARE(model.selectedApp()->sizeBytes(), model.apps().at(1).sizeBytes());
    QVERIFY(model.selectedApp()->sizeBytes() > 20000);
    QCOMPARE(model.statusMessage(), ready);
}

void KorvaneViewModelTest::searchFiltersApps_data()
{
    // The query is trimmed and matched without case against the name, the bundle identifier and
    // the source text.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << "" << QStringList{"Alpha", "Beta", "Plain"};
    // A query of only blanks and line breaks trims to empty and keeps all three apps.
    QTest::newRow("blanks and line breaks") << " \n\t " << QStringList{"Alpha", "Beta", "Plain"};
    QTest::newRow("name, any case") << "ALP" << QStringList{"Alpha"};
    QTest::newRow("bundle identifier") << "com.be" << QStringList{"Beta"};
    // Every app's source text contains this phrase in some case, so none is filtered out.
    QTest::newRow("source text") << "DIRECT download" << QStringList{"Alpha", "Beta", "Plain"};
    QTest::newRow("trimmed query") << "  plain\n" << QStringList{"Plain"};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

void KorvaneViewModelTest::searchFiltersApps()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    ControllerHarness harness;
    harness.addApp(QStringLiteral("Alpha"), QStringLiteral("com.alpha"));
    harness.addApp(QStringLiteral("Beta"), QStringLiteral("com.beta"));
    harness.addApp(QStringLiteral("Plain"), std::nullopt);
    KorvaneViewModel &model = *harness.model;
    model.startInventoryLoad();
    QTRY_COMPARE(model.apps().size(), 3);
    QSignalSpy filtered(&model, &KorvaneViewModel::filteredAppsChanged);
    model.setSearchText(query);
    // The signal follows the text, not the result. The blank-only query emits even though the list
    // stays the same, and the empty query emits nothing because the text was already empty.
    QCOMPARE(filtered.isEmpty(), query.isEmpty());
    QCOMPARE(names(model.filteredApps()), expected);
}

void KorvaneViewModelTest::scanShowsItsResult()
{
    ControllerHarness harness;
    harness.fixture.addLeftovers(QStringLiteral("com.foo.bar"), QStringLiteral("Bar"));
    const AppRecord app = harness.record(harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar")));
    KorvaneViewModel &model = *harness.model;

    // scan switches to results mode, sets the app, the busy flags and the status at once, before
    // any background work ends.
    model.scan(app);
    QCOMPARE(model.mode(), KorvaneMode::results);
    QCOMPARE(model.selectedApp(), app);
    QVERIFY(model.isScanning());
    QVERIFY(model.isBusy());
    QCOMPARE(model.statusMessage(), QStringLiteral("Scanning Bar\u2026"));

    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    QVERIFY(!model.isBusy());
    QVERIFY(model.scanResult());
    const QList<FileCandidate> candidates = model.scanResult()->candidates();
    QVERIFY(candidates.size() > 1);
    QSet<QString> defaults;
    // Collects the IDs the scan itself marks as default, to compare with the selection the model
    // chose.
    for (const FileCandidate &candidate : candidates) {
        if (candidate.isSelectedByDefault())
            defaults.insert(candidate.id());
    }
    QVERIFY(!defaults.isEmpty());
    // After a scan the selection is exactly the defaults, nothing more.
    QCOMPARE(model.selectedCandidateIDs(), defaults);
    QCOMPARE(model.statusMessage(),
             QStringLiteral("Scanned Bar: %1 related items found.").arg(candidates.size()));
    QCOMPARE(model.resultTitle(), QStringLiteral("%1 files were found").arg(candidates.size()));
    QCOMPARE(model.zapPlan(), std::nullopt);
    QCOMPARE(model.selectedCandidates().size(), defaults.size());
    // Only the count part is checked; the size part depends on the byte formatter.
    QVERIFY(model.selectedItemSummary().startsWith(QStringLiteral("%1 items selected \u00b7 ").arg(defaults.size())));
}

void KorvaneViewModelTest::homebrewLookupFollowsTheSetting_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void KorvaneViewModelTest::homebrewLookupFollowsTheSetting()
{
    QFETCH(bool, enabled);
    ControllerHarness harness;
    const AppRecord app = harness.record(harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar")));
    KorvaneViewModel &model = *harness.model;
    KorvaneSettings settings;
    settings.homebrewIntegrationEnabled = enabled;
    model.setSettings(settings);

    model.scan(app);
    QTRY_VERIFY(!model.isScanning());
    QVERIFY(model.scanResult());
    QCOMPARE(harness.brew->timeouts(),
             enabled ? QList<std::optional<double>>{1.5} : QList<std::optional<double>>{});
}

void KorvaneViewModelTest::replacedScanShowsOnlyTheSecond()
{
    ControllerHarness harness;
    const QString first = harness.addApp(QStringLiteral("First"), QStringLiteral("com.first"));
    const AppRecord second = harness.record(harness.addApp(QStringLiteral("Second"), QStringLiteral("com.second")));
    // File access under the first bundle waits at the gate: gateReached tells the test the scan is
    // there, and the scan goes on only after gateRelease.
    harness.files->gatePath = first;
    KorvaneViewModel &model = *harness.model;
    QStringList statuses;
    connect(&model, &KorvaneViewModel::statusMessageChanged, this,
            [&] { statuses.append(model.statusMessage().value_or(QString())); });

    model.scan(harness.record(first));
    // Waits until the first scan is held inside its walk, so the second one is sure to replace a
    // running scan.
    QVERIFY(harness.files->gateReached.tryAcquire(1, hangBoundMs));
    // Starting a second scan replaces the first without the test cancelling it.
    model.scan(second);
    QTRY_VERIFY(!model.isScanning());
    QCOMPARE(model.scanResult()->app(), second);
    harness.files->gateRelease.release(); // the first scan ends now, cancelled
    QVERIFY(drainBackgroundWork());

    // Checked again after the first scan has finished: its late outcome was dropped and did not
    // overwrite the result.
    QCOMPARE(model.scanResult()->app(), second);
    QCOMPARE(model.selectedApp(), second);
    // Replacing a scan never shows the cancel text.
    QVERIFY(!statuses.contains(QStringLiteral("Scan canceled.")));
    QVERIFY(statuses.last().startsWith(QStringLiteral("Scanned Second: ")));
}

void KorvaneViewModelTest::cancelScanIsImmediateAndFinal()
{
    ControllerHarness harness;
    harness.addApp(QStringLiteral("Other"), QStringLiteral("com.other"));
    const QString bundle = harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar"));
    KorvaneViewModel &model = *harness.model;
    model.startInventoryLoad();
    QTRY_COMPARE(model.statusMessage(), ready);
    // The sizing walk also reads the bundle, so the gate is set only after it has ended.
    QVERIFY(drainBackgroundWork()); // sizes measured: the gate is the scan's alone
    harness.files->gatePath = bundle;

    model.scan(harness.record(bundle));
    QVERIFY(harness.files->gateReached.tryAcquire(1, hangBoundMs));
    // The cancel takes effect at once: the status changes, scanning stops, and the mode stays
    // results with no result and the app still selected.
    model.cancelScan();
    QCOMPARE(model.statusMessage(), QStringLiteral("Scan canceled."));
    QVERIFY(!model.isScanning());
    QCOMPARE(model.mode(), KorvaneMode::results);
    QCOMPARE(model.scanResult(), std::nullopt);
    QCOMPARE(model.selectedApp()->name(), QStringLiteral("Bar"));

    // A later text must survive the cancelled task's own outcome.
    model.showAppBrowser();
    QCOMPARE(model.statusMessage(), QStringLiteral("Choose an app to inspect."));
    // The watcher starts after the new text, so it sees only what the released, cancelled task
    // does. Both lists are empty, so that outcome changed nothing at all.
    PropertyWatcher watcher(&model);
    harness.files->gateRelease.release();
    QVERIFY(drainBackgroundWork());
    QCOMPARE(watcher.unnotifiedChanges(), QStringList());
    QCOMPARE(watcher.changed(), QStringList());
}

void KorvaneViewModelTest::failedScanKeepsResultsModeEmpty()
{
    ControllerHarness harness;
    const AppRecord app = harness.record(harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar")));
    KorvaneViewModel &model = *harness.model;
    // File access under the user's Library fails, which makes the scan end in an error.
    harness.files->failingPath = harness.fixture.userLibraryPath();

    model.scan(app);
    QTRY_VERIFY(!model.isScanning());
    QCOMPARE(model.mode(), KorvaneMode::results);
    QCOMPARE(model.scanResult(), std::nullopt);
    QVERIFY(model.selectedCandidateIDs().isEmpty());
    QCOMPARE(model.selectedApp(), app);
    QCOMPARE(model.resultTitle(), QStringLiteral("No files were found"));
    QVERIFY(!model.isBusy());
    const QString status = model.statusMessage().value_or(QString());
    // The status quotes something after "Could not scan Bar: " and ends with the system's error
    // text.
    QVERIFY2(status.startsWith(QStringLiteral("Could not scan Bar: “")) &&
                 status.endsWith(QStringLiteral("Input/output error.")),
             qPrintable(status));
}

void KorvaneViewModelTest::droppedURLs_data()
{
    // Each row gives a path below the applications folder and whether the drop leads to a scan.
    QTest::addColumn<QString>("dropped"); // below the applications folder; empty: a document
    QTest::addColumn<bool>("scans");
    QTest::newRow("bundle") << "/Notes.app" << true;
    // The folder URL form, with its trailing slash, is still the bundle.
    QTest::newRow("bundle as folder URL") << "/Notes.app/" << true;
    // A file inside a bundle leads to the bundle that holds it.
    QTest::newRow("Info.plist inside") << "/Notes.app/Contents/Info.plist" << true;
    QTest::newRow("executable inside") << "/Notes.app/Contents/MacOS/Notes" << true;
    // The extension is compared with case, so "Shout.APP" is refused even though it exists.
    QTest::newRow("capital extension") << "/Shout.APP" << false;
    // A .app name is not enough: the bundle must exist.
    QTest::newRow("missing bundle") << "/Gone.app" << false;
    QTest::newRow("inside a missing bundle") << "/Gone.app/Contents/Info.plist" << false;
    QTest::newRow("document") << "" << false;
}

void KorvaneViewModelTest::droppedURLs()
{
    QFETCH(QString, dropped);
    QFETCH(bool, scans);
    ControllerHarness harness;
    const QString notes = harness.addApp(QStringLiteral("Notes"), QStringLiteral("com.notes"));
    // Shout.APP exists on disk, so its row fails on the extension alone.
    harness.fixture.applications().folder(QStringLiteral("Shout.APP/Contents"));
    const QString document = harness.fixture.home().file(QStringLiteral("Documents/letter.txt"), "hi");
    KorvaneViewModel &model = *harness.model;

    const QString path = dropped.isEmpty() ? document : harness.fixture.applicationsPath() + dropped;
    model.handleDroppedURL(QUrl::fromLocalFile(path));
    if (!scans) {
        // A refused drop only sets a hint; mode, selection and list stay as they were.
        QCOMPARE(model.statusMessage(), QStringLiteral("Drop a .app bundle to scan it."));
        QCOMPARE(model.mode(), KorvaneMode::drop);
        QCOMPARE(model.selectedApp(), std::nullopt);
        QVERIFY(model.apps().isEmpty());
        QVERIFY(!model.isScanning());
        return;
    }
    QCOMPARE(model.mode(), KorvaneMode::results);
    QVERIFY(model.isScanning());
    // Compared through standardizedPath, so a drop inside the bundle still selects the bundle
    // itself.
    QCOMPARE(FileCandidate::standardizedPath(model.selectedApp()->url()), notes);
    QTRY_VERIFY(!model.isScanning());
    QCOMPARE(model.scanResult()->app().name(), QStringLiteral("Notes"));
}

void KorvaneViewModelTest::droppedBundleJoinsAppsInNameOrder()
{
    ControllerHarness harness;
    // A lowercase name shows the ordering ignores case. With case, the order would be Beta, Gamma,
    // alpha.
    harness.addApp(QStringLiteral("alpha"), QStringLiteral("com.alpha"));
    harness.addApp(QStringLiteral("Gamma"), QStringLiteral("com.gamma"));
    KorvaneViewModel &model = *harness.model;
    model.startInventoryLoad();
    // Waits for both the listing and its size measurements.
    QTRY_VERIFY(drainBackgroundWork() && model.statusMessage() == ready);
    const QList<AppRecord> listed = model.apps();

    // Already listed: scanned without touching the list.
    model.handleDroppedURL(listed.at(1).url());
    QCOMPARE(model.apps(), listed);
    QTRY_VERIFY(!model.isScanning());

    // From elsewhere (a disk image): joins the list by name.
    TreeBuilder volume(harness.fixture.home().path(QStringLiteral("Volume")));
    const QString beta = BundleBuilder(volume, QStringLiteral("Beta.app")).name("Beta").identifier("com.beta").build();
    // Dropped by the Info.plist inside it, so the bundle has to be found from a file within it.
    model.handleDroppedURL(QUrl::fromLocalFile(beta + QStringLiteral("/Contents/Info.plist")));
    // Worked example: alpha, Beta and Gamma compare as alpha < beta < gamma without case, so Beta
    // lands between the other two.
    QCOMPARE(names(model.apps()), (QStringList{"alpha", "Beta", "Gamma"}));
    QCOMPARE(model.selectedApp()->name(), QStringLiteral("Beta"));
    QTRY_VERIFY(!model.isScanning());
    QCOMPARE(model.scanResult()->app().name(), QStringLiteral("Beta"));

    // It is sized like the listed ones, in the browser and the Inventory tab.
    QTRY_VERIFY(drainBackgroundWork() && model.apps().at(1).sizeBytes() > 0);
    const AppRecord sized = model.apps().at(1);
    // The size the model shows equals a fresh measurement by the inventory.
    QCOMPARE(sized.sizeBytes(), harness.inventory->recordWithSize(sized, [] { return false; })->sizeBytes());
    for (const AppListModel *rows : {model.filteredAppsModel(), model.appsModel()}) {
        QCOMPARE(rows->rows(), model.apps());
        // The browser's filtered list and the Inventory list both show the formatted size.
        QCOMPARE(rows->index(1).data(AppListModel::SizeTextRole).toString(), KorvaneFormatting::bytes(sized.sizeBytes()));
    }
    // The selection was refreshed to the sized record.
    QCOMPARE(model.selectedApp(), sized);
}

void KorvaneViewModelTest::droppedBundleInTheTrashIsNotListed_data()
{
    QTest::addColumn<QString>("dropped"); // below the user's home folder
    QTest::newRow("in the Trash") << ".Trash/Sketchpad.app";
    QTest::newRow("through a link to the Trash") << "Shortcut/Sketchpad.app/Contents/Info.plist";
}

// A bundle in the user's Trash is scanned, and it is no installed application.
void KorvaneViewModelTest::droppedBundleInTheTrashIsNotListed()
{
    QFETCH(QString, dropped);
    ControllerHarness harness;
    const QString listed = harness.addApp(QStringLiteral("Notes"), QStringLiteral("com.notes"));
    // The Trash lives under QDir::homePath, not under the fixture home.
    const TreeBuilder home(QDir::homePath());
    const QString trashed = BundleBuilder(TreeBuilder(home.folder(QStringLiteral(".Trash"))),
                                          QStringLiteral("Sketchpad.app"))
                                .name("Sketchpad").identifier("com.demo.Sketchpad").build();
    // QFile::link fails when the name already exists, so a link left from another row or run is
    // removed first.
    QFile::remove(home.path(QStringLiteral("Shortcut")));
    // The link lets the second row reach the trashed bundle by a path that does not start with
    // .Trash.
    QVERIFY(QFile::link(home.path(QStringLiteral(".Trash")), home.path(QStringLiteral("Shortcut"))));
    KorvaneViewModel &model = *harness.model;
    model.startInventoryLoad();
    QTRY_VERIFY(drainBackgroundWork() && model.statusMessage() == ready);

    model.handleDroppedURL(QUrl::fromLocalFile(home.path(dropped)));
    QCOMPARE(model.mode(), KorvaneMode::results);
    QCOMPARE(model.selectedApp()->name(), QStringLiteral("Sketchpad"));
    QTRY_VERIFY(drainBackgroundWork() && !model.isScanning());
    QCOMPARE(model.scanResult()->app().name(), QStringLiteral("Sketchpad"));
    // Leaving the results shows the list as it is now: only the installed Notes, with no Trash
    // bundle added.
    model.showDropMode();
    QCOMPARE(model.apps().size(), 1);
    QCOMPARE(FileCandidate::standardizedPath(model.apps().first().url()), listed);
    // The Trash is outside the fixture, so the test removes what it put there.
    QVERIFY(QDir(trashed).removeRecursively());
    QVERIFY(QFile::remove(home.path(QStringLiteral("Shortcut"))));
}

// The dropped bundle's record is built on the main thread: an Info.plist that is a FIFO
// without a writer must not hold it.
void KorvaneViewModelTest::droppedBundleWithFifoInfoAnswersAtOnce()
{
    ControllerHarness harness;
    const QString bundle = harness.fixture.applications().folder(QStringLiteral("Piped.app/Contents"));
    // mkfifo returns 0 on success. Opening this file for reading would wait for a writer that
    // never comes.
    QCOMPARE(::mkfifo(QFile::encodeName(bundle + QStringLiteral("/Info.plist")).constData(), 0600), 0);
    KorvaneViewModel &model = *harness.model;
    // If the main thread read the FIFO, this call would not return.
    model.handleDroppedURL(QUrl::fromLocalFile(harness.fixture.applicationsPath(QStringLiteral("Piped.app"))));
    QCOMPARE(model.mode(), KorvaneMode::results);
    // The name comes from the bundle's folder; with no readable Info.plist there is no identifier.
    QCOMPARE(model.selectedApp()->name(), QStringLiteral("Piped"));
    QCOMPARE(model.selectedApp()->bundleIdentifier(), std::nullopt);
    QTRY_VERIFY(!model.isScanning());
}

// Two bundles of one application (one identifier) are two rows, each sized on its own and
// never standing in for the other; another spelling of a listed bundle adds no row.
void KorvaneViewModelTest::copiesOfOneApplicationStayApart()
{
    ControllerHarness harness;
    const QString listed = harness.addApp(QStringLiteral("Sketchpad"), QStringLiteral("com.demo.Sketchpad"));
    TreeBuilder volume(harness.fixture.home().path(QStringLiteral("Volume")));
    const QString copy = BundleBuilder(volume, QStringLiteral("Sketchpad.app"))
                             .name("Sketchpad").identifier("com.demo.Sketchpad").build();
    KorvaneViewModel &model = *harness.model;
    // Each tester checks the model's consistency on every change and reports failures through
    // QtTest.
    const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
    QAbstractItemModelTester browserTester(model.filteredAppsModel(), mode);
    QAbstractItemModelTester inventoryTester(model.appsModel(), mode);
    const auto paths = [](const QList<AppRecord> &apps) {
        QStringList result;
        for (const AppRecord &app : apps)
            result.append(FileCandidate::standardizedPath(app.url()));
        return result;
    };

    // The copy is selected while the listing sizes the other bundle.
    model.handleDroppedURL(QUrl::fromLocalFile(copy));
    QTRY_VERIFY(drainBackgroundWork() && !model.isScanning());
    model.startInventoryLoad();
    QTRY_VERIFY(drainBackgroundWork() && model.statusMessage() == ready);
    // A load builds the list from the applications folder alone, so the earlier dropped copy is
    // not in it.
    QCOMPARE(paths(model.apps()), QStringList{listed});
    QVERIFY(model.apps().first().sizeBytes() > 0);
    // The selection keeps pointing at the copy, and is not replaced by the listed bundle that has
    // the same identifier.
    QCOMPARE(paths({*model.selectedApp()}), QStringList{copy});

    // Dropped again after the load, the copy joins the list as a row of its own.
    model.handleDroppedURL(QUrl::fromLocalFile(copy));
    QTRY_VERIFY(drainBackgroundWork() && !model.isScanning());
    // The listed bundle with a slash and the copy reached through its Info.plist are spellings of
    // existing rows and add nothing.
    for (const QUrl &again : {QUrl::fromLocalFile(listed + QStringLiteral("/")),
                              QUrl::fromLocalFile(copy + QStringLiteral("/Contents/Info.plist"))}) {
        model.handleDroppedURL(again);
        QTRY_VERIFY(drainBackgroundWork() && !model.isScanning());
    }
    // Two rows with one identifier, the listed one first.
    QCOMPARE(paths(model.apps()), (QStringList{listed, copy}));
    for (const AppListModel *rows : {model.filteredAppsModel(), model.appsModel()}) {
        QCOMPARE(rows->rows(), model.apps());
        for (int row = 0; row < 2; ++row)
            QVERIFY(rows->index(row).data(AppListModel::SizeBytesRole).toLongLong() > 0);
    }
}

void KorvaneViewModelTest::oneBundleIsOneRowWhicheverLinkLedToIt_data()
{
    // Paths below the fixture home, the user's Trash (".Trash/") and the listed folder
    // ("Applications/"). The Trash's Extra10.app is a link to Downloads/Extra10.app, and so
    // is the listed one when there is one.
    QTest::addColumn<bool>("listedThroughALink");
    // Items dropped in order, each as a path written in the same form as the rows.
    QTest::addColumn<QStringList>("handedOver");
    QTest::addColumn<QStringList>("rows");
    const QString bundle = QStringLiteral("Downloads/Extra10.app");
    // The Trash link resolves to the Downloads bundle, so dropping it and then the bundle gives
    // one row.
    QTest::newRow("link in the Trash, then the bundle")
        << false << QStringList{".Trash/Extra10.app", bundle} << QStringList{bundle};
    QTest::newRow("the bundle, then the link in the Trash")
        << false << QStringList{bundle, ".Trash/Extra10.app", ".Trash/Extra10.app/Contents/Info.plist"}
        << QStringList{bundle};
    QTest::newRow("the bundle twice") << false << QStringList{bundle, bundle + "/"} << QStringList{bundle};
    // The listed row keeps its Applications path; the real bundle and the Trash link both map to
    // it.
    QTest::newRow("listed through a link, the bundle handed over")
        << true << QStringList{bundle, ".Trash/Extra10.app"} << QStringList{"Applications/Extra10.app"};
    // The Volume copy is another bundle with the same name and identifier, so it gets a second
    // row.
    QTest::newRow("two bundles of one name")
        << false << QStringList{".Trash/Extra10.app", "Volume/Extra10.app", bundle}
        << QStringList{bundle, "Volume/Extra10.app"};
}

// A handed-over bundle is listed once, under its real place, however it is reached; the
// scan is the row's.
void KorvaneViewModelTest::oneBundleIsOneRowWhicheverLinkLedToIt()
{
    QFETCH(bool, listedThroughALink);
    QFETCH(QStringList, handedOver);
    QFETCH(QStringList, rows);
    ControllerHarness harness;
    const TreeBuilder &home = harness.fixture.home();
    // Maps a row's relative path to an absolute one: .Trash below the real home, Applications
    // below the fixture's folder, anything else below the fixture home.
    const auto at = [&](const QString &relative) {
        if (relative.startsWith(QLatin1String(".Trash/")))
            return QDir::homePath() + QLatin1Char('/') + relative;
        if (relative.startsWith(QLatin1String("Applications/")))
            return harness.fixture.applicationsPath(relative.section(QLatin1Char('/'), 1));
        return home.path(relative);
    };
    const QString bundle = BundleBuilder(TreeBuilder(home.folder(QStringLiteral("Downloads"))),
                                         QStringLiteral("Extra10.app"))
                               .name("Extra10").identifier("com.demo.Extra10").build();
    BundleBuilder(TreeBuilder(home.folder(QStringLiteral("Volume"))), QStringLiteral("Extra10.app"))
        .name("Extra10").identifier("com.demo.Extra10").build();
    // The real Trash folder may be missing, and the link needs its folder.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Trash"));
    const QString trashLink = at(QStringLiteral(".Trash/Extra10.app"));
    // Removes a link left by an earlier row so QFile::link can succeed.
    QFile::remove(trashLink);
    QVERIFY(QFile::link(bundle, trashLink));
    if (listedThroughALink)
        QVERIFY(QFile::link(bundle, harness.fixture.applicationsPath(QStringLiteral("Extra10.app"))));
    KorvaneViewModel &model = *harness.model;
    const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
    QAbstractItemModelTester browserTester(model.filteredAppsModel(), mode);
    model.startInventoryLoad();
    QTRY_VERIFY(drainBackgroundWork() && model.statusMessage() == ready);
    const auto paths = [](const QList<AppRecord> &apps) {
        QStringList result;
        for (const AppRecord &app : apps)
            result.append(FileCandidate::standardizedPath(app.url()));
        return result;
    };

    QStringList expected;
    for (const QString &row : std::as_const(rows))
        expected.append(at(row));
    for (const QString &item : std::as_const(handedOver)) {
        model.handleDroppedURL(QUrl::fromLocalFile(at(item)));
        QTRY_VERIFY(drainBackgroundWork() && !model.isScanning());
        // Each drop selects a row that is in the list, found through its resolved path.
        QVERIFY2(paths(model.apps()).contains(paths({*model.selectedApp()}).first()), qPrintable(item));
        // The scan result belongs to the selected row, whatever path was dropped.
        QCOMPARE(model.scanResult()->app().url(), model.selectedApp()->url());
    }
    QCOMPARE(paths(model.apps()), expected);
    for (const AppListModel *rowsModel : {model.filteredAppsModel(), model.appsModel()})
        QCOMPARE(rowsModel->rows(), model.apps());
    // The link sits in the real Trash, outside the fixture, so it is removed here.
    QVERIFY(QFile::remove(trashLink));
}

void KorvaneViewModelTest::selectionButtons()
{
    ControllerHarness harness;
    harness.fixture.addLeftovers(QStringLiteral("com.foo.bar"), QStringLiteral("Bar"));
    const AppRecord app = harness.record(harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar")));
    KorvaneViewModel &model = *harness.model;

    // Without a result the buttons change nothing.
    model.setSelectedCandidateIDs({QStringLiteral("/kept")});
    model.selectDefaults();
    model.selectAllRemovable();
    QCOMPARE(model.selectedCandidateIDs(), QSet<QString>{QStringLiteral("/kept")});

    model.scan(app);
    QTRY_VERIFY(!model.isScanning());
    const QList<FileCandidate> candidates = model.scanResult()->candidates();
    QSet<QString> defaults, removable;
    for (const FileCandidate &candidate : candidates) {
        if (candidate.isSelectedByDefault())
            defaults.insert(candidate.id());
        if (!candidate.isBlocked())
            removable.insert(candidate.id());
    }
    // Some removable candidates are not defaults, so "select all" and "defaults" give different
    // sets.
    QVERIFY(removable.size() > defaults.size());

    model.selectAllRemovable();
    QCOMPARE(model.selectedCandidateIDs(), removable);
    model.setSelectedCandidateIDs({});
    QCOMPARE(model.selectedItemSummary(), QStringLiteral("0 items selected \u00b7 Zero KB"));
    model.toggleSelection(candidates.first(), true);
    // A count of 1 takes the singular "item".
    QVERIFY(model.selectedItemSummary().startsWith(QStringLiteral("1 item selected \u00b7 ")));
    // The selected bytes are the sum over the selection; one candidate gives its own size.
    QCOMPARE(model.selectedBytes(), candidates.first().sizeBytes());
    model.toggleSelection(candidates.first(), false);
    QVERIFY(model.selectedCandidateIDs().isEmpty());
    model.selectDefaults();
    QCOMPARE(model.selectedCandidateIDs(), defaults);
}

void KorvaneViewModelTest::navigationLeavesAScan()
{
    ControllerHarness harness;
    const QString bundle = harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar"));
    harness.files->gatePath = bundle;
    KorvaneViewModel &model = *harness.model;
    QStringList statuses;
    connect(&model, &KorvaneViewModel::statusMessageChanged, this,
            [&] { statuses.append(model.statusMessage().value_or(QString())); });

    model.scan(harness.record(bundle));
    QVERIFY(harness.files->gateReached.tryAcquire(1, hangBoundMs));
    // Going back to drop mode leaves the held scan: the status is ready, no app is selected and
    // scanning is off.
    model.showDropMode();
    QCOMPARE(model.mode(), KorvaneMode::drop);
    QCOMPARE(model.statusMessage(), ready);
    QCOMPARE(model.selectedApp(), std::nullopt);
    QVERIFY(!model.isScanning());
    harness.files->gateRelease.release();
    QVERIFY(drainBackgroundWork());
    // The scan left this way never shows the cancel text, even after its task ends.
    QVERIFY(!statuses.contains(QStringLiteral("Scan canceled.")));
    QCOMPARE(model.statusMessage(), ready);

    // An empty list starts a load; during a load the browser only says so.
    model.showAppBrowser();
    QCOMPARE(model.mode(), KorvaneMode::apps);
    QCOMPARE(model.statusMessage(), loadingApps);
    QVERIFY(model.isInventoryLoading());
    model.showAppBrowser();
    QCOMPARE(model.statusMessage(), loadingApps);
    // After the load the next call gives the browser's own hint.
    QTRY_COMPARE(model.statusMessage(), ready);
    model.showAppBrowser();
    QCOMPARE(model.statusMessage(), QStringLiteral("Choose an app to inspect."));
}

void KorvaneViewModelTest::loadDuringAScanSaysReady()
{
    ControllerHarness harness;
    const QString bundle = harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar"));
    harness.files->gatePath = bundle;
    KorvaneViewModel &model = *harness.model;

    model.scan(harness.record(bundle));
    QVERIFY(harness.files->gateReached.tryAcquire(1, hangBoundMs));
    model.startInventoryLoad();
    // The load's end sets ready although the scan is still held at the gate.
    QTRY_COMPARE(model.statusMessage(), ready);
    QVERIFY(model.isScanning());
    QVERIFY(model.isBusy()); // the scan still runs
    harness.files->gateRelease.release();
    QTRY_VERIFY(!model.isScanning());
    QVERIFY(!model.isBusy());
    // The scan's outcome writes its own status after the load's ready text.
    QVERIFY(model.statusMessage()->startsWith(QStringLiteral("Scanned Bar: ")));
}

void KorvaneViewModelTest::scanLeavesTheMainThreadFree()
{
    ControllerHarness harness;
    LibraryFixture::folderWithFiles(harness.fixture.userLibrary(),
                                    QStringLiteral("Application Support/com.foo.bar"), 1000, 10);
    const AppRecord app = harness.record(harness.addApp(QStringLiteral("Bar"), QStringLiteral("com.foo.bar")));
    harness.files->walkEntryDelayMicroseconds = 2000; // seconds of walking
    KorvaneViewModel &model = *harness.model;

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestStall = 0;
    int ticks = 0;
    QTimer ticker;
    // Fires every 5 ms while the event loop runs; each tick records the gap since the previous
    // one.
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticks;
        longestStall = std::max(longestStall, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    ticker.start();
    model.scan(app);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    ticker.stop();
    QVERIFY(model.scanResult());
    // The event loop kept running while the walk slept through hundreds of entries. The
    // stall is reported, not asserted: timing goals are checked by benchmarks.
    QVERIFY(ticks >= 20);
    qInfo("scan took %lld ms; longest main-thread stall %lld ms", clock.elapsed(), longestStall);
}

void KorvaneViewModelTest::orphanScanTexts()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    QCOMPARE(model.orphanScanSummaryText(), QStringLiteral("0 groups"));

    // Nothing left behind.
    model.scanOrphans();
    // While running, the summary shows the same text as the status.
    QCOMPARE(model.statusMessage(), QStringLiteral("Scanning leftovers..."));
    QCOMPARE(model.orphanScanSummaryText(), QStringLiteral("Scanning leftovers..."));
    QVERIFY(model.isOrphanScanRunning());
    QVERIFY(model.isBusy());
    QTRY_VERIFY(!model.isOrphanScanRunning());
    QVERIFY(!model.isBusy());
    QCOMPARE(model.statusMessage(), QStringLiteral("Leftover scan found 0 orphan groups."));
    // Zero groups uses its own wording, not "0 groups".
    QCOMPARE(model.orphanScanSummaryText(), QStringLiteral("No groups found \u00b7 scanned just now"));
    const QDateTime firstCompletion = *model.orphanScanCompletedAt();

    // One application gone: one group. The scan runs before any inventory load, so no
    // application counts as installed.
    addOrphan(harness.fixture, QStringLiteral("com.gone.app"));
    model.scanOrphans();
    QTRY_VERIFY(!model.isOrphanScanRunning());
    QCOMPARE(model.orphanGroups().size(), 1);
    QCOMPARE(model.statusMessage(), QStringLiteral("Leftover scan found 1 orphan group."));
    QCOMPARE(model.orphanScanSummaryText(), QStringLiteral("1 group \u00b7 scanned just now"));
    // Greater or equal, since two scans can finish within one clock step.
    QVERIFY(*model.orphanScanCompletedAt() >= firstCompletion);

    addOrphan(harness.fixture, QStringLiteral("com.other.app"));
    model.scanOrphans();
    QTRY_VERIFY(!model.isOrphanScanRunning());
    QCOMPARE(model.statusMessage(), QStringLiteral("Leftover scan found 2 orphan groups."));
    QCOMPARE(model.orphanScanSummaryText(), QStringLiteral("2 groups \u00b7 scanned just now"));

    // Installed applications are not orphans.
    harness.addApp(QStringLiteral("Other"), QStringLiteral("com.other.app"));
    model.startInventoryLoad();
    QTRY_COMPARE(model.statusMessage(), ready);
    model.scanOrphans();
    QTRY_VERIFY(!model.isOrphanScanRunning());
    QCOMPARE(model.statusMessage(), QStringLiteral("Leftover scan found 1 orphan group."));
}

void KorvaneViewModelTest::orphanGroupSelection()
{
    ControllerHarness harness;
    addOrphan(harness.fixture, QStringLiteral("com.gone.app"));
    addOrphan(harness.fixture, QStringLiteral("com.left.app"));
    KorvaneViewModel &model = *harness.model;
    model.scanOrphans();
    QTRY_VERIFY(!model.isOrphanScanRunning());
    QCOMPARE(model.orphanGroups().size(), 2);
    QVERIFY(model.selectedOrphanCandidateIDs().isEmpty()); // never selected on their own
    const OrphanGroup first = model.orphanGroups().at(0);
    const OrphanGroup second = model.orphanGroups().at(1);

    model.selectAllOrphans();
    // Select all covers every candidate of every group, in the same order.
    QCOMPARE(model.selectedOrphanCandidates(), model.orphanCandidates());
    QVERIFY(model.isOrphanGroupSelected(first));
    QVERIFY(model.isOrphanGroupSelected(second));
    model.toggleOrphanGroupSelection(first, false);
    QVERIFY(!model.isOrphanGroupSelected(first));
    QVERIFY(model.isOrphanGroupSelected(second));
    QCOMPARE(model.selectedOrphanCandidates(), second.candidates());
    QCOMPARE(model.selectedOrphanBytes(), second.totalBytes());
    // Worked example: a group of two gives "2 items selected · " followed by its formatted total
    // size.
    QCOMPARE(model.orphanSelectionSummary(),
             QStringLiteral("%1 item%2 selected \u00b7 ")
                     .arg(second.candidates().size())
                     .arg(second.candidates().size() == 1 ? "" : "s") +
                 KorvaneFormatting::bytes(second.totalBytes()));
    model.toggleOrphanGroupSelection(first, true);
    QVERIFY(model.isOrphanGroupSelected(first));

    // Blocked candidates never join the selection.
    const FileCandidate blocked = orphanCandidate(QStringLiteral("/Library/Locked"), 10, true);
    const FileCandidate open = orphanCandidate(QStringLiteral("/Library/Open"), 10, false);
    const OrphanGroup allBlocked(QStringLiteral("Locked"), {blocked});
    model.setSelectedOrphanCandidateIDs({});
    // A group whose members are all blocked never counts as selected.
    QVERIFY(!model.isOrphanGroupSelected(allBlocked));
    model.toggleOrphanGroupSelection(allBlocked, true);
    QVERIFY(model.selectedOrphanCandidateIDs().isEmpty());
    QVERIFY(!model.isOrphanGroupSelected(allBlocked));
    model.toggleOrphanSelection(blocked, true);
    QVERIFY(model.selectedOrphanCandidateIDs().isEmpty());
    const OrphanGroup mixed(QStringLiteral("Mixed"), {blocked, open});
    model.toggleOrphanGroupSelection(mixed, true);
    QCOMPARE(model.selectedOrphanCandidateIDs(), QSet<QString>{open.id()});
    // A group counts as selected when all its unblocked members are; blocked ones are left out.
    QVERIFY(model.isOrphanGroupSelected(mixed));

    // A new scan clears the selection at once and keeps the groups until it ends.
    model.selectAllOrphans();
    model.scanOrphans();
    QVERIFY(model.selectedOrphanCandidateIDs().isEmpty());
    QCOMPARE(model.orphanGroups().size(), 2);
    QTRY_VERIFY(!model.isOrphanScanRunning());
}

void KorvaneViewModelTest::revealFirstSelectedOrphan()
{
    ControllerHarness harness;
    KorvaneViewModel &model = *harness.model;
    model.revealFirstSelectedOrphan();
    // No groups and no selection: reveal does nothing.
    QVERIFY(harness.revealer->revealed.isEmpty()); // no groups: nothing happens

    addOrphan(harness.fixture, QStringLiteral("com.gone.app"));
    addOrphan(harness.fixture, QStringLiteral("com.left.app"));
    model.scanOrphans();
    QTRY_VERIFY(!model.isOrphanScanRunning());
    const QList<FileCandidate> all = model.orphanCandidates();
    QVERIFY(all.size() > 2);

    // With nothing selected, the first candidate of all is revealed.
    model.revealFirstSelectedOrphan();
    QCOMPARE(harness.revealer->revealed, (QList<QList<QUrl>>{{all.first().url()}}));

    model.toggleOrphanSelection(all.last(), true);
    model.toggleOrphanSelection(all.at(1), true);
    // The choice follows candidate order, not the order of selection: all.at(1) is revealed though
    // all.last() was picked first.
    model.revealFirstSelectedOrphan();
    QCOMPARE(harness.revealer->revealed.last(), QList<QUrl>{all.at(1).url()});
}

void KorvaneViewModelTest::leftoversTabScansOnce()
{
    ControllerHarness harness;
    addOrphan(harness.fixture, QStringLiteral("com.gone.app"));
    KorvaneViewModel &model = *harness.model;
    // Counts changes of the running flag: one start and one end make 2.
    QSignalSpy running(&model, &KorvaneViewModel::isOrphanScanRunningChanged);

    model.showAdvanced(AdvancedDestination::leftovers);
    QCOMPARE(model.advancedDestination(), AdvancedDestination::leftovers);
    QVERIFY(model.isOrphanScanRunning());
    model.showAdvanced(AdvancedDestination::leftovers); // already running: no second scan
    QTRY_VERIFY(!model.isOrphanScanRunning());
    // Still 2, so the second request started no second scan.
    QCOMPARE(running.size(), 2);

    model.showAdvanced(AdvancedDestination::history);
    QCOMPARE(model.advancedDestination(), AdvancedDestination::history);
    model.showAdvanced(AdvancedDestination::leftovers); // groups exist: no rescan
    QVERIFY(!model.isOrphanScanRunning());
    QCOMPARE(running.size(), 2);
}

void KorvaneViewModelTest::listModelsFollowTheController()
{
    ControllerHarness harness;
    for (const char *name : {"Alpha", "Beta", "Gamma"})
        harness.addApp(QString::fromLatin1(name), QStringLiteral("com.") + QString::fromLatin1(name));
    // Beta gets leftovers so scanning it yields candidates.
    harness.fixture.addLeftovers(QStringLiteral("com.Beta"), QStringLiteral("Beta"));
    addOrphan(harness.fixture, QStringLiteral("com.gone.app"));
    KorvaneViewModel &model = *harness.model;
    const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
    QAbstractItemModelTester appsTester(model.filteredAppsModel(), mode);
    QAbstractItemModelTester candidatesTester(model.candidatesModel(), mode);
    QAbstractItemModelTester groupsTester(model.orphanGroupsModel(), mode);
    // Records each structural or data change of a model as a short text, such as "insert 0-2".
    ModelChangeLog apps(model.filteredAppsModel());
    ModelChangeLog candidates(model.candidatesModel());
    ModelChangeLog groups(model.orphanGroupsModel());
    const auto sizeTexts = [&] {
        QStringList texts;
        for (int row = 0; row < model.filteredAppsModel()->rowCount(); ++row)
            texts.append(model.filteredAppsModel()->index(row).data(AppListModel::SizeTextRole).toString());
        return texts;
    };

    // The listing inserts the rows; each size then changes its own row.
    model.startInventoryLoad();
    QTRY_COMPARE(apps.entries.size(), 4);
    QVERIFY(drainBackgroundWork());
    // One insert for the listing, then one single-row change per measured size, in list order.
    QCOMPARE(apps.entries, (QStringList{"insert 0-2", "change 0-0", "change 1-1", "change 2-2"}));
    QCOMPARE(model.filteredAppsModel()->rows(), model.filteredApps());
    // Once sizes are known, no row shows the placeholder text.
    QVERIFY(!sizeTexts().contains(QStringLiteral("Calculating...")));

    // The search removes and restores rows.
    apps.entries.clear();
    model.setSearchText(QStringLiteral("beta"));
    model.setSearchText(QString());
    // The search removes Gamma (row 2), then Alpha (row 0), the last row first so earlier row
    // numbers stay valid. Clearing it inserts Alpha at 0, then Gamma at 2.
    QCOMPARE(apps.entries, (QStringList{"remove 2-2", "remove 0-0", "insert 0-0", "insert 2-2"}));
    QCOMPARE(model.filteredAppsModel()->rows(), model.apps());

    // A scan fills the candidates with the default selection; a toggle changes one row.
    model.scan(model.apps().at(1));
    QTRY_VERIFY(model.scanResult().has_value());
    const QList<FileCandidate> found = model.scanResult()->candidates();
    QVERIFY(found.size() > 1);
    QCOMPARE(model.candidatesModel()->rows(), found);
    for (int row = 0; row < found.size(); ++row) {
        QCOMPARE(model.candidatesModel()->index(row).data(CandidateRows::SelectedRole).toBool(),
                 model.selectedCandidateIDs().contains(found[row].id()));
    }
    // Row number of the last candidate, used in the expected change text.
    const int last = int(found.size()) - 1;
    candidates.entries.clear();
    // Flips the last candidate to the other state, so the toggle always changes something.
    model.toggleSelection(found.last(), !model.selectedCandidateIDs().contains(found.last().id()));
    QCOMPARE(candidates.entries, QStringList{QStringLiteral("change %1-%1").arg(last)});
    QCOMPARE(model.candidatesModel()->index(last).data(CandidateRows::SelectedRole).toBool(),
             model.selectedCandidateIDs().contains(found.last().id()));

    // A new scan empties the list at once and its result fills it; leaving the result empties it.
    candidates.entries.clear();
    model.scan(model.apps().at(1));
    // A new scan first removes every old row in a single remove, not a model reset.
    QCOMPARE(candidates.entries.first(), QStringLiteral("remove 0-%1").arg(last));
    QTRY_VERIFY(model.scanResult().has_value());
    QVERIFY(!candidates.entries.contains(QStringLiteral("reset")));
    QCOMPARE(model.candidatesModel()->rows(), model.scanResult()->candidates());
    model.showDropMode();
    // Drop mode empties the candidate list.
    QCOMPARE(model.candidatesModel()->rowCount(), 0);

    // Orphan groups arrive as rows with their leftovers as members; selecting a group
    // changes the boxes of its leftovers (one run) and its own box, and nothing else.
    model.scanOrphans();
    QTRY_VERIFY(!model.isOrphanScanRunning());
    OrphanGroupListModel *groupRows = model.orphanGroupsModel();
    QCOMPARE(groupRows->rows(), model.orphanGroups());
    QCOMPARE(model.orphanGroups().size(), 1);
    const OrphanGroup group = model.orphanGroups().first();
    const QModelIndex groupIndex = groupRows->index(0);
    // Each group row has its two leftovers as child rows.
    QCOMPARE(groupRows->rowCount(groupIndex), 2);
    QCOMPARE(groupRows->index(1, 0, groupIndex).data(CandidateRows::IdRole).toString(), group.candidates()[1].id());
    QStringList changes;
    // Writes each data change as "member " for child rows, the row range, and " selected" when
    // only the selected role changed.
    connect(groupRows, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                changes.append(QStringLiteral("%1%2-%3%4")
                                   .arg(from.parent().isValid() ? "member " : "")
                                   .arg(from.row())
                                   .arg(to.row())
                                   .arg(roles == QList<int>{CandidateRows::SelectedRole} ? " selected" : ""));
            });
    groups.entries.clear();
    model.toggleOrphanGroupSelection(group, true);
    // Selecting a group gives one change for both member rows, then one for the group row.
    QCOMPARE(changes, (QStringList{"member 0-1 selected", "0-0 selected"}));
    QVERIFY(groupRows->index(0).data(OrphanGroupListModel::SelectedRole).toBool());
    QVERIFY(groupRows->index(1, 0, groupIndex).data(CandidateRows::SelectedRole).toBool());
    changes.clear();
    model.toggleOrphanSelection(group.candidates()[1], false);
    // Unselecting one member also changes the group row, since the group is no longer fully
    // selected.
    QCOMPARE(changes, (QStringList{"member 1-1 selected", "0-0 selected"}));
    QVERIFY(!groupRows->index(0).data(OrphanGroupListModel::SelectedRole).toBool());
    changes.clear();
    model.toggleOrphanSelection(group.candidates()[1], false); // no change
    // Setting the state a candidate already has emits no change.
    QVERIFY(changes.isEmpty());
    // Search, scans and selection change rows in place; neither list model is ever reset.
    QVERIFY(!apps.entries.contains(QStringLiteral("reset")));
    QVERIFY(!groups.entries.contains(QStringLiteral("reset")));
}

KORVANE_TEST_MAIN(KorvaneViewModelTest)
#include "tst_korvaneviewmodel.moc"
