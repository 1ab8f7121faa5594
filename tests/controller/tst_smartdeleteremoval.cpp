#include "BundleBuilder.h"
#include "ControllerHarness.h"
#include "HelperBundleCopy.h"
#include "KorvaneTestMain.h"
#include "smartdelete/SmartDeleteEventStore.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

// The Smart Delete road on one real Trash folder: the real helper program watches the
// fixture home's Trash (started from a copy of its bundle inside a temporary main bundle
// whose program is a stub that notes each start), the controller takes the event it
// leaves, scans the trashed application and removes the default selection. The fixture
// home is the process's home too, so the controller's Trash is the helper's.

namespace {

const QString helperBundle = QStringLiteral(KORVANE_HELPER_BUNDLE);
const QString identifier = QStringLiteral("com.demo.Sketchpad");

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QStringList paths(const QList<AppRecord> &apps)
{
    QStringList result;
    for (const AppRecord &app : apps)
        result.append(FileCandidate::standardizedPath(app.url()));
    return result;
}

// What a person does when the window comes to the front again.
void activate(KorvaneViewModel &model)
{
    model.refreshFullDiskAccessStatus();
    model.consumePendingSmartDeleteEvent();
}

// Listed as "Calcwise" (Applications/Calcwise.app), with a preference and a cache.
QString addCalcwise(const LibraryFixture &fixture)
{
    const QString identifier = QStringLiteral("com.demo.Calcwise");
    fixture.userLibrary().file(QStringLiteral("Preferences/") + identifier + QStringLiteral(".plist"), "p");
    fixture.userLibrary().file(QStringLiteral("Caches/") + identifier + QStringLiteral("/results"), "c");
    return BundleBuilder(fixture.applications(), QStringLiteral("Calcwise.app"))
        .name(QStringLiteral("Calcwise")).identifier(identifier).build();
}

} // namespace

class SmartDeleteRemovalTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void removingATrashedApplicationEndsTheRoad();
    void ownRemovalIsNotScannedAgain_data();
    void ownRemovalIsNotScannedAgain();
    void bundlePutBackAndTrashedAgainIsScanned();
    void applicationsTrashedElsewhereLeaveTheLists_data();
    void applicationsTrashedElsewhereLeaveTheLists();
    void finderMoveUnderATakenNameIsOwn();

private:
    QString home(const QString &relative) const { return m_harness->fixture.home().path(relative); }
    QString pendingAppPath() const;
    int launches() const;
    // Starts up and waits for the listing and its sizes.
    void startUpListing();

    QByteArray m_home = qgetenv("HOME");
    std::unique_ptr<ControllerHarness> m_harness;
    std::unique_ptr<QTemporaryDir> m_bundles;
    QProcess m_helper;
};

void SmartDeleteRemovalTest::init()
{
    m_harness = std::make_unique<ControllerHarness>();
    // The cleanup moves into the fixture home's Trash, the one the helper watches.
    m_harness->cleanupFiles->home = m_harness->fixture.homePath();
    m_harness->fixture.home().folder(QStringLiteral(".Trash"));
    qputenv("HOME", QFile::encodeName(m_harness->fixture.homePath()));
    m_bundles = std::make_unique<QTemporaryDir>();
    QVERIFY(m_bundles->isValid());
    startHelperBundleCopy(m_helper, helperBundle, m_bundles->path(), m_harness->fixture.homePath());
}

void SmartDeleteRemovalTest::cleanup()
{
    if (m_helper.state() != QProcess::NotRunning) {
        m_helper.kill();
        m_helper.waitForFinished();
    }
    m_harness.reset();
    qputenv("HOME", m_home);
}

QString SmartDeleteRemovalTest::pendingAppPath() const
{
    QFile file(m_harness->supportPath() + QStringLiteral("/smart-delete-event.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject event = QJsonDocument::fromJson(file.readAll()).object();
    return QDir::cleanPath(QUrl(event.value(QStringLiteral("appURL")).toString()).toLocalFile());
}

int SmartDeleteRemovalTest::launches() const
{
    QFile file(home(QStringLiteral("stub-launches")));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

void SmartDeleteRemovalTest::startUpListing()
{
    KorvaneViewModel &model = *m_harness->model;
    model.startUp();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy() && model.statusMessage() == QStringLiteral("Ready"), hangBoundMs);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(hangBoundMs));
    QCoreApplication::processEvents();
}

// The trashed bundle is ticked by default; removing it must not move it again inside the
// Trash, which the helper would take for a newly trashed application.
void SmartDeleteRemovalTest::removingATrashedApplicationEndsTheRoad()
{
    ControllerHarness &harness = *m_harness;
    KorvaneViewModel &model = *harness.model;
    const QString bundle = BundleBuilder(harness.fixture.applications(), QStringLiteral("Sketchpad.app"))
                               .name(QStringLiteral("Sketchpad")).identifier(identifier).build();
    harness.fixture.userLibrary().file(QStringLiteral("Preferences/") + identifier + QStringLiteral(".plist"), "p");
    harness.fixture.userLibrary().file(QStringLiteral("Caches/") + identifier + QStringLiteral("/brushes"), "c");
    const QString trash = home(QStringLiteral(".Trash"));
    const QString trashed = trash + QStringLiteral("/Sketchpad.app");

    QVERIFY(QDir().rename(bundle, trashed));
    QTRY_COMPARE(pendingAppPath(), trashed);
    QTRY_COMPARE(launches(), 1);
    const QStringList trashBefore = namesIn(trash);

    model.consumePendingSmartDeleteEvent();
    QVERIFY(model.isScanning());
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    QVERIFY(model.selectedCandidateIDs().contains(FileCandidate::standardizedPath(QUrl::fromLocalFile(trashed))));
    QCOMPARE(model.selectedCandidates().size(), 3);
    model.moveSelectedToTrash();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(hangBoundMs));

    QCOMPARE(model.mode(), KorvaneMode::success);
    QCOMPARE(model.statusMessage(), QStringLiteral("3 items moved to Trash."));
    QStringList expected = trashBefore;
    expected << identifier << identifier + QStringLiteral(".plist");
    expected.sort();
    QCOMPARE(namesIn(trash), expected);
    const CleanupSession session = *model.lastCleanupSession();
    for (const CleanupHistoryItem &item : session.items()) {
        if (item.candidate().category() == CandidateCategory::appBundle)
            QCOMPARE(item.trashedURL(), item.originalURL());
    }

    // Nothing is pending, so the next activation scans nothing.
    QCOMPARE(pendingAppPath(), QString());
    model.consumePendingSmartDeleteEvent();
    QVERIFY(!model.isScanning());
    QCOMPARE(model.mode(), KorvaneMode::success);

    // The helper handles changes in order: once it has recorded a later application, it
    // has seen the cleanup's changes and recorded nothing for them.
    const QString sentinel = BundleBuilder(harness.fixture.applications(), QStringLiteral("Sentinel.app"))
                                 .name(QStringLiteral("Sentinel")).identifier(QStringLiteral("com.demo.Sentinel"))
                                 .build();
    harness.fixture.applications().setModified(QStringLiteral("Sentinel.app"),
                                               QDateTime::currentDateTimeUtc().addYears(1));
    QVERIFY(QDir().rename(sentinel, trash + QStringLiteral("/Sentinel.app")));
    QTRY_COMPARE(pendingAppPath(), trash + QStringLiteral("/Sentinel.app"));
    QTRY_COMPARE(launches(), 2);
    QTest::qWait(200);
    QCOMPARE(launches(), 2);
}

void SmartDeleteRemovalTest::ownRemovalIsNotScannedAgain_data()
{
    QTest::addColumn<bool>("duringCleanup"); // the window comes back while the cleanup still runs
    QTest::addColumn<bool>("historyWritable");
    QTest::newRow("activated after the cleanup") << false << true;
    QTest::newRow("activated while the cleanup runs") << true << true;
    QTest::newRow("history not written") << false << false;
}

// Korvane's own removal brings the bundle into the Trash, where the helper records it
// like any other: taking that event scans nothing and keeps the outcome on the screen.
void SmartDeleteRemovalTest::ownRemovalIsNotScannedAgain()
{
    QFETCH(bool, duringCleanup);
    QFETCH(bool, historyWritable);
    ControllerHarness &harness = *m_harness;
    KorvaneViewModel &model = *harness.model;
    const QString bundle = addCalcwise(harness.fixture);
    const QString trashed = home(QStringLiteral(".Trash/Calcwise.app"));
    if (!historyWritable)
        harness.historyFiles->refusedWrites = {harness.supportPath()};
    startUpListing();
    QCOMPARE(paths(model.apps()), QStringList{bundle});

    model.handleDroppedURL(QUrl::fromLocalFile(bundle));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    QCOMPARE(model.selectedCandidates().size(), 3);
    model.moveSelectedToTrash();
    QVERIFY(model.isCleanupRunning());
    if (duringCleanup) {
        // The helper's event lands while the outcome has not reached the main thread.
        QElapsedTimer waited;
        waited.start();
        while (pendingAppPath() != trashed && waited.elapsed() < hangBoundMs)
            QThread::msleep(10);
        QCOMPARE(pendingAppPath(), trashed);
        QVERIFY(model.isCleanupRunning());
        activate(model);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QTRY_COMPARE(launches(), 1);
    QCOMPARE(model.mode(), KorvaneMode::success);
    const QString outcome = historyWritable ? QStringLiteral("3 items moved to Trash.")
                                            : QStringLiteral("Cleanup completed, but history could not be saved: ");
    QVERIFY2(model.statusMessage()->startsWith(outcome), qPrintable(*model.statusMessage()));
    const std::optional<QString> status = model.statusMessage();
    const std::optional<CleanupSession> session = model.lastCleanupSession();
    if (!duringCleanup) {
        QCOMPARE(pendingAppPath(), trashed);
        activate(model);
    }

    QCOMPARE(pendingAppPath(), QString());
    QVERIFY(QThreadPool::globalInstance()->waitForDone(hangBoundMs));
    QCoreApplication::processEvents();
    QVERIFY(!model.isScanning());
    QCOMPARE(model.mode(), KorvaneMode::success);
    QCOMPARE(model.statusMessage(), status);
    QCOMPARE(model.lastCleanupSession(), session);
    QCOMPARE(model.history().size(), historyWritable ? 1 : 0);
    QVERIFY(model.apps().isEmpty());
    QVERIFY(QFileInfo::exists(trashed));
}

// Korvane removes the application while the user is in another window, so the helper's
// event of that removal stays pending; the user puts the bundle back by hand and trashes it
// again well after the removal. The helper's record of the second trashing (its time is
// when the helper saw it) replaces the pending one and is scanned once the user leaves the
// removal's success screen.
void SmartDeleteRemovalTest::bundlePutBackAndTrashedAgainIsScanned()
{
    ControllerHarness &harness = *m_harness;
    KorvaneViewModel &model = *harness.model;
    const QString bundle = addCalcwise(harness.fixture);
    const QString trashed = home(QStringLiteral(".Trash/Calcwise.app"));
    startUpListing();
    model.handleDroppedURL(QUrl::fromLocalFile(bundle));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    model.moveSelectedToTrash();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QTRY_COMPARE(pendingAppPath(), trashed);
    QTRY_COMPARE(launches(), 1);
    const QDateTime removedAt = model.lastCleanupSession()->completedAt();

    QVERIFY(QDir().rename(trashed, bundle));
    QVERIFY(QDir().rename(bundle, trashed));
    SmartDeleteEventStore helperFiles(FileManager::defaultManager(), QUrl::fromLocalFile(harness.supportPath()));
    QVERIFY(helperFiles.savePendingEventIfNew(
        SmartDeleteEvent(QUuid::createUuid(), QUrl::fromLocalFile(trashed), std::nullopt, std::nullopt,
                         removedAt.addSecs(61))));

    // The success screen of the removal stays on return; Done offers the new trashing.
    activate(model);
    QCOMPARE(pendingAppPath(), QString());
    QCOMPARE(model.mode(), KorvaneMode::success);
    model.showDropMode();
    QCOMPARE(model.statusMessage(), QStringLiteral("Scanning Calcwise\u2026"));
    QCOMPARE(FileCandidate::standardizedPath(model.selectedApp()->url()), trashed);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    QCOMPARE(model.mode(), KorvaneMode::results);
}

void SmartDeleteRemovalTest::applicationsTrashedElsewhereLeaveTheLists_data()
{
    QTest::addColumn<bool>("remove"); // Remove on the results screen, else Cancel
    QTest::newRow("removed") << true;
    QTest::newRow("cancelled") << false;
}

// Two listed applications dragged to the Trash outside Korvane: the helper records the
// newer, and both leave the browser and the Inventory tab; the scanned Trash copy never
// joins them.
void SmartDeleteRemovalTest::applicationsTrashedElsewhereLeaveTheLists()
{
    QFETCH(bool, remove);
    ControllerHarness &harness = *m_harness;
    KorvaneViewModel &model = *harness.model;
    const QString calcwise = addCalcwise(harness.fixture);
    const QString notely = BundleBuilder(harness.fixture.applications(), QStringLiteral("Notely.app"))
                               .name(QStringLiteral("Notely")).identifier(QStringLiteral("com.demo.Notely")).build();
    const QString sketchpad = BundleBuilder(harness.fixture.applications(), QStringLiteral("Sketchpad.app"))
                                  .name(QStringLiteral("Sketchpad")).identifier(identifier).build();
    harness.fixture.userLibrary().file(QStringLiteral("Preferences/") + identifier + QStringLiteral(".plist"), "p");
    harness.fixture.applications().setModified(QStringLiteral("Sketchpad.app"),
                                               QDateTime::currentDateTimeUtc().addYears(1));
    const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
    QAbstractItemModelTester browserTester(model.filteredAppsModel(), mode);
    QAbstractItemModelTester inventoryTester(model.appsModel(), mode);
    startUpListing();
    QCOMPARE(paths(model.apps()), (QStringList{calcwise, notely, sketchpad}));

    const QString trash = home(QStringLiteral(".Trash"));
    const QString trashed = trash + QStringLiteral("/Sketchpad.app");
    QVERIFY(QDir().rename(notely, trash + QStringLiteral("/Notely.app")));
    QVERIFY(QDir().rename(sketchpad, trashed));
    QTRY_COMPARE(pendingAppPath(), trashed);

    activate(model);
    QCOMPARE(model.statusMessage(), QStringLiteral("Scanning Sketchpad\u2026"));
    QCOMPARE(FileCandidate::standardizedPath(model.selectedApp()->url()), trashed);
    QVERIFY(!paths(model.apps()).contains(trashed));
    QTRY_COMPARE(paths(model.apps()), QStringList{calcwise});
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    if (remove) {
        model.moveSelectedToTrash();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
        QCOMPARE(model.mode(), KorvaneMode::success);
        QCOMPARE(model.statusMessage(), QStringLiteral("2 items moved to Trash."));
    } else {
        model.showDropMode();
    }

    QVERIFY(QThreadPool::globalInstance()->waitForDone(hangBoundMs));
    QCoreApplication::processEvents();
    QCOMPARE(paths(model.apps()), QStringList{calcwise});
    for (const AppListModel *rows : {model.filteredAppsModel(), model.appsModel()})
        QCOMPARE(paths(rows->rows()), QStringList{calcwise});
}

// "Move with Finder" of a bundle whose name the Trash holds already: Finder stores it under
// a numbered name, and the session names that new entry, so the helper's event for it is
// Korvane's own. The older entry stays as it was and no session names it.
void SmartDeleteRemovalTest::finderMoveUnderATakenNameIsOwn()
{
    ControllerHarness &harness = *m_harness;
    KorvaneViewModel &model = *harness.model;
    const QString extraIdentifier = QStringLiteral("com.demo.Extra02");
    const QString trash = home(QStringLiteral(".Trash"));
    const QString older = trash + QStringLiteral("/Extra02.app");
    const QString entry = trash + QStringLiteral("/Extra02 2.app");
    // An older copy arrives in the Trash first; its event is handled elsewhere.
    QVERIFY(QDir().rename(BundleBuilder(harness.fixture.home(), QStringLiteral("old/Extra02.app"))
                              .name(QStringLiteral("Extra02")).identifier(extraIdentifier).build(),
                          older));
    QTRY_COMPARE(pendingAppPath(), older);
    SmartDeleteEventStore(FileManager::defaultManager(), QUrl::fromLocalFile(harness.supportPath()))
        .clearPendingEvent();
    const QString bundle = BundleBuilder(harness.fixture.home(), QStringLiteral("Applications/Extra02.app"))
                               .name(QStringLiteral("Extra02")).identifier(extraIdentifier).build();
    harness.fixture.userLibrary().file(QStringLiteral("Preferences/") + extraIdentifier + QStringLiteral(".plist"),
                                       "p");
    startUpListing();

    model.handleDroppedURL(QUrl::fromLocalFile(bundle));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), hangBoundMs);
    QCOMPARE(model.selectedCandidates().size(), 2);
    harness.cleanupFiles->refusedWrites = {bundle};
    model.moveSelectedToTrash();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QCOMPARE(model.mode(), KorvaneMode::cleanupIssues);
    model.moveFailedItemsWithFinder();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QCOMPARE(model.mode(), KorvaneMode::success);
    QCOMPARE(model.statusMessage(), QStringLiteral("2 items moved to Trash."));
    QVERIFY(QFileInfo(entry + QStringLiteral("/Contents/Info.plist")).isFile());
    const CleanupSession session = *model.lastCleanupSession();
    const auto bundleItem =
        std::find_if(session.items().begin(), session.items().end(), [](const CleanupHistoryItem &item) {
            return item.candidate().category() == CandidateCategory::appBundle;
        });
    QVERIFY(bundleItem != session.items().end() && bundleItem->trashedURL());
    QCOMPARE(QDir::cleanPath(bundleItem->trashedURL()->toLocalFile()), entry);

    QTRY_COMPARE(pendingAppPath(), entry);
    activate(model);
    QCOMPARE(pendingAppPath(), QString());
    QVERIFY(!model.isScanning());
    QCOMPARE(model.mode(), KorvaneMode::success);
    QCOMPARE(model.statusMessage(), QStringLiteral("2 items moved to Trash."));
    // Nothing waited for the outcome screen to go.
    model.showDropMode();
    QVERIFY(!model.isScanning());
    QCOMPARE(model.mode(), KorvaneMode::drop);

    QVERIFY(QThreadPool::globalInstance()->waitForDone(hangBoundMs));
    QCoreApplication::processEvents();
    QCOMPARE(model.history().size(), 1);
    for (const CleanupHistoryItem &item : model.history().first().items())
        QVERIFY(!item.trashedURL() || QDir::cleanPath(item.trashedURL()->toLocalFile()) != older);
    QVERIFY(QFileInfo(older + QStringLiteral("/Contents/Info.plist")).isFile());
}

KORVANE_TEST_MAIN(SmartDeleteRemovalTest)
#include "tst_smartdeleteremoval.moc"
