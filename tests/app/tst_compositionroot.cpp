#include "BundleBuilder.h"
#include "KorvaneTestMain.h"
#include "composition/CompositionRoot.h"
#include "controller/KorvaneViewModel.h"

#include <QDir>
#include <QThreadPool>

#include <algorithm>

// The composition root over the real stand-ins, with HOME at the test's temporary home.
class CompositionRootTest : public QObject {
    Q_OBJECT

private slots:
    void controllerStartsUpAndListsTheHomeApplications();
};

void CompositionRootTest::controllerStartsUpAndListsTheHomeApplications()
{
    const QString home = qEnvironmentVariable("HOME");
    const TreeBuilder tree(home);
    const QString foo = BundleBuilder(tree, QStringLiteral("Applications/Foo.app"))
                            .name(QStringLiteral("Foo")).identifier(QStringLiteral("com.fixture.Foo")).build();

    std::unique_ptr<KorvaneViewModel> model = makeKorvaneViewModel();
    QCOMPARE(model->statusMessage(), QStringLiteral("Loading installed apps\u2026"));
    QVERIFY(model->isInventoryLoading());
    // The test's executable lies in no bundle, so the helper cannot be there.
    QCOMPARE(model->smartDeleteStatus(), SmartDeleteServiceStatus::notFound);
    QVERIFY(!model->settings().smartDeleteEnabled);

    QTRY_COMPARE_WITH_TIMEOUT(model->statusMessage(), QStringLiteral("Ready"), 20000);
    const QList<AppRecord> apps = model->apps();
    const auto listed = std::find_if(apps.begin(), apps.end(), [&foo](const AppRecord &app) {
        return QDir::cleanPath(app.url().toLocalFile()) == foo;
    });
    QVERIFY(listed != apps.end());
    QCOMPARE(listed->name(), QStringLiteral("Foo"));
    QCOMPARE(listed->bundleIdentifier(), QStringLiteral("com.fixture.Foo"));

    model.reset();
    QThreadPool::globalInstance()->waitForDone();
}

KORVANE_TEST_MAIN(CompositionRootTest)
#include "tst_compositionroot.moc"
