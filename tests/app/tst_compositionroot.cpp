/*
 * Tests makeKorvaneViewModel, which builds the view model asynchronously and hands it to a
 * callback tied to a context object. With HOME at the test's home, the first test seeds an
 * application bundle and a stored history session, checks the model's state when it is handed over
 * and after start-up finishes, then scans and trashes orphans to show the program's own support
 * folder is kept. The second test shows the callback never runs once its context is destroyed.
 */
#include "BundleBuilder.h"
#include "KorvaneTestMain.h"
#include "SampleRecords.h"
#include "composition/CompositionRoot.h"
#include "controller/KorvaneViewModel.h"
#include "store/HistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

// The composition root over the real stand-ins, with HOME at the test's temporary home.
class CompositionRootTest : public QObject {
    Q_OBJECT

private slots:
    void controllerStartsUpAndListsTheHomeApplications();
    void nothingIsMadeWhenTheContextIsGone();
};

void CompositionRootTest::controllerStartsUpAndListsTheHomeApplications()
{
    const QString home = qEnvironmentVariable("HOME");
    const TreeBuilder tree(home);
    const QString foo = BundleBuilder(tree, QStringLiteral("Applications/Foo.app"))
                            .name(QStringLiteral("Foo")).identifier(QStringLiteral("com.fixture.Foo")).build();

    const CleanupSession stored = SampleRecords::sessionWithEveryStatus();
    // The history is written before the model is made, so the model must read it back during
    // start-up.
    HistoryStore(FileManager::defaultManager()).append(stored);

    // The controller comes once the history is read, with its start-up run.
    std::unique_ptr<KorvaneViewModel> model;
    QString statusWhenMade;
    bool loadingWhenMade = false;
    QObject context;
    // Status and loading are captured inside the callback because by the time the wait returns the
    // start-up run may already be over.
    makeKorvaneViewModel(&context, [&](std::unique_ptr<KorvaneViewModel> made) {
        statusWhenMade = made->statusMessage().value_or(QString());
        loadingWhenMade = made->isInventoryLoading();
        model = std::move(made);
    });
    // The callback does not run synchronously; it needs the event loop that
    // QTRY_VERIFY_WITH_TIMEOUT spins.
    QVERIFY(!model);
    QTRY_VERIFY_WITH_TIMEOUT(model, hangBoundMs);
    QCOMPARE(statusWhenMade, QStringLiteral("Loading installed apps\u2026"));
    QVERIFY(loadingWhenMade);
    QCOMPARE(model->history(), QList<CleanupSession>{stored});
    // The test's executable lies in no bundle, so the helper cannot be there.
    QCOMPARE(model->smartDeleteStatus(), SmartDeleteServiceStatus::notFound);
    QVERIFY(!model->settings().smartDeleteEnabled);

    QTRY_COMPARE_WITH_TIMEOUT(model->statusMessage(), QStringLiteral("Ready"), hangBoundMs);
    const QList<AppRecord> apps = model->apps();
    // Paths are compared after cleanPath, which drops forms such as a trailing slash from the
    // listed URL.
    const auto listed = std::find_if(apps.begin(), apps.end(), [&foo](const AppRecord &app) {
        return QDir::cleanPath(app.url().toLocalFile()) == foo;
    });
    QVERIFY(listed != apps.end());
    QCOMPARE(listed->name(), QStringLiteral("Foo"));
    QCOMPARE(listed->bundleIdentifier(), QStringLiteral("com.fixture.Foo"));

    // The program is not listed, yet its support folder, which holds the history, is no
    // leftover: "All" and Move on the Leftovers tab leave it in place.
    const QString support = home + QStringLiteral("/Library/Application Support/Korvane");
    // A preference file whose identifier belongs to no listed bundle should form the only orphan
    // group.
    tree.file(QStringLiteral("Library/Preferences/org.gone.Tool.plist"), "p");
    model->scanOrphans();
    QTRY_VERIFY_WITH_TIMEOUT(!model->isOrphanScanRunning(), hangBoundMs);
    QStringList groups;
    for (const OrphanGroup &group : model->orphanGroups())
        groups.append(group.id());
    QCOMPARE(groups, QStringList{QStringLiteral("org.gone.Tool")});
    model->selectAllOrphans();
    model->moveSelectedOrphansToTrash();
    QTRY_VERIFY_WITH_TIMEOUT(!model->isCleanupRunning(), hangBoundMs);
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/Library/Preferences/org.gone.Tool.plist")));
    QVERIFY(QFileInfo::exists(support + QStringLiteral("/cleanup-history.json")));

    // Destroying the model and then waiting for the pool lets background work finish before the
    // test ends.
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
}

void CompositionRootTest::nothingIsMadeWhenTheContextIsGone()
{
    bool made = false;
    {
        QObject context;
        makeKorvaneViewModel(&context, [&made](std::unique_ptr<KorvaneViewModel>) { made = true; });
    }
    // Waiting for the pool and processing events gives any pending hand-over its chance to run, so
    // an unset flag shows it was dropped.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(!made);
}

KORVANE_TEST_MAIN(CompositionRootTest)
#include "tst_compositionroot.moc"
