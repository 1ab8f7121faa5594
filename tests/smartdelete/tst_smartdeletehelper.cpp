/*
 * Checks the helper program end to end: each test starts it on a fresh temporary home whose Trash
 * already holds Old.app, then moves bundles into or out of the Trash and polls for the event file
 * and the stub's launch log. The event file is read as JSON and its appURL is compared with the
 * expected Trash path. The launch count is the number of lines the stub has written. The tests
 * pause the helper with SIGSTOP so that several Trash changes arrive in one delivery, and end it
 * with SIGTERM to check that it exits normally. Every test relies on init having started the
 * helper, and on cleanup to end it.
 */
#include "HelperBundleCopy.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

// The real helper program, started from a copy of its bundle inside a temporary main
// bundle whose program is a stub that notes each start in the home folder.

namespace {

const QString helperBundle = QStringLiteral(KORVANE_HELPER_BUNDLE);
// Reference modification time. The bundle placed in the Trash at init is one day newer than this,
// so a bundle moved in later can be older by date and still be the one recorded.
const QDateTime baseTime = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// Reads the state field of /proc/<pid>/stat. The process name sits in parentheses and may itself
// contain ')', so the search runs from the last ')'; the state letter is two characters after it,
// and T means stopped. An unreadable stat file counts as not stopped.
bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && text.mid(end + 2, 1) == "T";
}

} // namespace

// Each slot gets its own temporary tree and helper process from init, so nothing is carried
// between slots.
class SmartDeleteHelperTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newBundleIsRecordedAndOpensTheMainProgramOnce();
    void twoBundlesAtOnceRecordOnlyTheNewer();
    void endsCleanlyOnTermination();

private:
    // Maps a path relative to the fake home folder into the temporary tree, for example
    // "Applications/X.app" to <tree>/home/Applications/X.app.
    QString home(const QString &relative) const { return m_tree->path(QStringLiteral("home/") + relative); }
    void makeBundle(const QString &relative, const QString &identifier, const QDateTime &modified) const;
    void moveToTrash(const QString &name) const;
    void removePendingEvent() const;
    QJsonObject pendingEvent() const;
    QString pendingAppPath() const;
    int launches() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TreeBuilder> m_tree;
    // The helper process. It is started in init and killed in cleanup if it is still running.
    QProcess m_helper;
};

// Creates a bundle as a folder whose Info.plist holds only the bundle identifier, then sets the
// bundle folder's modification time, which is what ranks bundles by date.
void SmartDeleteHelperTest::makeBundle(const QString &relative, const QString &identifier,
                                       const QDateTime &modified) const
{
    m_tree->file(relative + QStringLiteral("/Contents/Info.plist"),
                 PropertyList::xml({{QStringLiteral("CFBundleIdentifier"), identifier}}));
    m_tree->setModified(relative, modified);
}

void SmartDeleteHelperTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_tree = std::make_unique<TreeBuilder>(m_dir->path());
    // Already in the Trash, and newer than anything trashed later.
    makeBundle(QStringLiteral("home/.Trash/Old.app"), QStringLiteral("com.example.old"), baseTime.addDays(1));

    // Starts the copied helper with the bundles folder and the fake home, after Old.app already
    // exists, so Old.app is part of what the helper sees at startup.
    startHelperBundleCopy(m_helper, helperBundle, m_tree->path(QStringLiteral("bundles")),
                          m_tree->path(QStringLiteral("home")));
}

void SmartDeleteHelperTest::cleanup()
{
    // A test may leave the helper stopped, so it is sent SIGCONT before the kill and the wait.
    if (m_helper.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_helper.processId()), SIGCONT);
        m_helper.kill();
        m_helper.waitForFinished();
    }
}

// A rename, so the bundle appears in the Trash as a single entry and is not built up there file by
// file. The QVERIFY fails the test if either path is wrong.
void SmartDeleteHelperTest::moveToTrash(const QString &name) const
{
    QVERIFY(QDir().rename(home(QStringLiteral("Applications/") + name), home(QStringLiteral(".Trash/") + name)));
}

// Because the QVERIFY fails when the file is absent, this also asserts that an event was written.
// Deleting the file stands in for the main program consuming the event.
void SmartDeleteHelperTest::removePendingEvent() const
{
    QVERIFY(QFile::remove(home(QStringLiteral("Library/Application Support/Korvane/smart-delete-event.json"))));
}

// An empty object when the file is missing or is not a JSON object, so polling callers simply
// retry.
QJsonObject SmartDeleteHelperTest::pendingEvent() const
{
    QFile file(home(QStringLiteral("Library/Application Support/Korvane/smart-delete-event.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString SmartDeleteHelperTest::pendingAppPath() const
{
    // cleanPath drops a trailing slash that a folder URL may carry, so the result compares equal
    // to home(). A missing appURL gives an empty string.
    return QDir::cleanPath(QUrl(pendingEvent().value(QStringLiteral("appURL")).toString()).toLocalFile());
}

int SmartDeleteHelperTest::launches() const
{
    QFile file(home(QStringLiteral("stub-launches")));
    // One newline per stub start; 0 when the stub has never run.
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

void SmartDeleteHelperTest::newBundleIsRecordedAndOpensTheMainProgramOnce()
{
    makeBundle(QStringLiteral("home/Applications/New Tool.app"), QStringLiteral("com.example.new"), baseTime);
    moveToTrash(QStringLiteral("New Tool.app"));

    QTRY_COMPARE(pendingAppPath(), home(QStringLiteral(".Trash/New Tool.app")));
    const QJsonObject event = pendingEvent();
    QCOMPARE(event.value(QStringLiteral("displayName")).toString(), QStringLiteral("New Tool"));
    QCOMPARE(event.value(QStringLiteral("bundleIdentifier")).toString(), QStringLiteral("com.example.new"));
    QTRY_COMPARE(launches(), 1);

    // The main program consumed the event; further changes that bring no new bundle
    // (the one there from the start included) record nothing.
    removePendingEvent();
    m_tree->file(QStringLiteral("home/.Trash/notes.txt"), "x");
    // None of these changes adds a bundle: a plain file appears, and the bundle that was there
    // from the start becomes the newest by date. The later check that Later.app is recorded shows
    // that "new" means not seen before, not newest by date.
    m_tree->setModified(QStringLiteral("home/.Trash/Old.app"), baseTime.addDays(2));
    makeBundle(QStringLiteral("home/Applications/Later.app"), QStringLiteral("com.example.later"), baseTime);
    moveToTrash(QStringLiteral("Later.app"));
    QTRY_COMPARE(pendingAppPath(), home(QStringLiteral(".Trash/Later.app")));
    QTRY_COMPARE(launches(), 2);

    // A bundle that left the Trash is new again when it comes back.
    removePendingEvent();
    QVERIFY(QDir().rename(home(QStringLiteral(".Trash/Old.app")), home(QStringLiteral("Applications/Old.app"))));
    // Sentinel acts as a barrier. Once its event appears, the helper has seen the Trash without
    // Old.app, so Old.app's return below has to count as new.
    makeBundle(QStringLiteral("home/Applications/Sentinel.app"), QStringLiteral("com.example.sentinel"), baseTime);
    moveToTrash(QStringLiteral("Sentinel.app"));
    QTRY_COMPARE(pendingAppPath(), home(QStringLiteral(".Trash/Sentinel.app")));
    removePendingEvent();
    moveToTrash(QStringLiteral("Old.app"));
    QTRY_COMPARE(pendingAppPath(), home(QStringLiteral(".Trash/Old.app")));
    QTRY_COMPARE(launches(), 4);
    // Waits to show that no late, extra launch follows the fourth.
    QTest::qWait(300);
    QCOMPARE(launches(), 4);
}

void SmartDeleteHelperTest::twoBundlesAtOnceRecordOnlyTheNewer()
{
    makeBundle(QStringLiteral("home/Applications/Older.app"), QStringLiteral("com.example.older"), baseTime);
    makeBundle(QStringLiteral("home/Applications/Newer.app"), QStringLiteral("com.example.newer"), baseTime.addSecs(60));

    // Held while both arrive, so that one delivery sees both.
    const pid_t pid = pid_t(m_helper.processId());
    // The helper is stopped and the test waits for state T before moving both bundles, so both
    // moves are queued for one delivery after SIGCONT.
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    QTRY_VERIFY(isStopped(pid));
    moveToTrash(QStringLiteral("Older.app"));
    moveToTrash(QStringLiteral("Newer.app"));
    QCOMPARE(::kill(pid, SIGCONT), 0);

    // Newer.app is 60 seconds newer than Older.app, so it is the only one recorded, and the stub
    // starts once.
    QTRY_COMPARE(pendingAppPath(), home(QStringLiteral(".Trash/Newer.app")));
    QTRY_COMPARE(launches(), 1);

    // The older one is known from then on: the next change records only what is new.
    removePendingEvent();
    // Third.app is older by date than Newer.app, yet it is recorded, and Older.app does not
    // reappear, because both earlier bundles are now known.
    makeBundle(QStringLiteral("home/Applications/Third.app"), QStringLiteral("com.example.third"), baseTime);
    moveToTrash(QStringLiteral("Third.app"));
    QTRY_COMPARE(pendingAppPath(), home(QStringLiteral(".Trash/Third.app")));
    QTRY_COMPARE(launches(), 2);
    QTest::qWait(300);
    QCOMPARE(launches(), 2);
}

void SmartDeleteHelperTest::endsCleanlyOnTermination()
{
    // SIGTERM must end the helper within hangBoundMs with exit code 0, without starting the stub
    // or writing an event.
    m_helper.terminate();
    QVERIFY(m_helper.waitForFinished(hangBoundMs));
    QCOMPARE(m_helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_helper.exitCode(), 0);
    QCOMPARE(launches(), 0);
    QVERIFY(pendingEvent().isEmpty());
}

KORVANE_TEST_MAIN(SmartDeleteHelperTest)
#include "tst_smartdeletehelper.moc"
