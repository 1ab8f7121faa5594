#include "BundleBuilder.h"
#include "ControllerHarness.h"
#include "HelperBundleCopy.h"
#include "KorvaneTestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

// The Smart Delete road on one real Trash folder: the real helper program watches the
// fixture home's Trash (started from a copy of its bundle inside a temporary main bundle
// whose program is a stub that notes each start), the controller takes the event it
// leaves, scans the trashed application and removes the default selection.

namespace {

const QString helperBundle = QStringLiteral(KORVANE_HELPER_BUNDLE);
const QString identifier = QStringLiteral("com.demo.Sketchpad");

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class SmartDeleteRemovalTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void removingATrashedApplicationEndsTheRoad();

private:
    QString home(const QString &relative) const { return m_harness->fixture.home().path(relative); }
    QString pendingAppPath() const;
    int launches() const;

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
    QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning(), 20000);
    QVERIFY(model.selectedCandidateIDs().contains(FileCandidate::standardizedPath(QUrl::fromLocalFile(trashed))));
    QCOMPARE(model.selectedCandidates().size(), 3);
    model.moveSelectedToTrash();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));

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

KORVANE_TEST_MAIN(SmartDeleteRemovalTest)
#include "tst_smartdeleteremoval.moc"
