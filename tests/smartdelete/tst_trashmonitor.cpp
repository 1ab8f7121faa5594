/*
 * Exercises TrashMonitor against a real temporary .Trash folder. Listing tests build entries and
 * call appBundlesInTrash directly: only non-hidden real folders ending in .app in any case are
 * listed, newest modification time first, and ties keep directory order. Watch tests call start
 * with a HandlerLog's handler, change the folder, and poll the log. Those deliveries come from
 * another thread with the full current list. Inotify descriptors, counted through /proc/self/fd,
 * show that a failed start, a second start and stop leave exactly the expected number of watches
 * open.
 */
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "smartdelete/TrashMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>

namespace {

// What the change handler saw, written on the monitor's thread and read by the test.
class HandlerLog {
public:
    // The handler captures this, so the log must still exist whenever the monitor may deliver.
    // Each call stores the whole list it was given and the thread it ran on.
    TrashMonitor::ChangeHandler handler()
    {
        return [this](const QList<QUrl> &bundles) {
            // The handler runs on the monitor's thread while the test polls count and last from
            // its own, hence the mutex in every accessor.
            const std::lock_guard guard(m_lock);
            m_calls.append(bundles);
            m_threads.append(QThread::currentThread());
        };
    }
    qsizetype count() const
    {
        const std::lock_guard guard(m_lock);
        return m_calls.size();
    }
    QList<QUrl> last() const
    {
        const std::lock_guard guard(m_lock);
        // An empty list both when nothing was delivered and when an empty list was, so callers
        // that need to tell these apart check count as well.
        return m_calls.isEmpty() ? QList<QUrl>{} : m_calls.last();
    }
    bool ranOn(QThread *thread) const
    {
        const std::lock_guard guard(m_lock);
        return m_threads.contains(thread);
    }

private:
    mutable std::mutex m_lock;
    QList<QList<QUrl>> m_calls;
    QList<QThread *> m_threads;
};

// The inotify descriptors this process holds.
int openWatchDescriptors()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &entry : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        count += entry.symLinkTarget().endsWith(QLatin1String("inotify")) ? 1 : 0;
    return count;
}

QUrl urlOf(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

const QDateTime earlier = QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
// One hour apart, giving two distinct modification times for ordering.
const QDateTime later = earlier.addSecs(3600);

} // namespace

class TrashMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void listsOnlyBundleFolders_data();
    void listsOnlyBundleFolders();
    void listsNewestFirstAndKeepsOrderOfEqualDates();
    void missingFolderCannotBeWatched();
    void bundleMovedInIsReportedFirst();
    void emptyingTheFolderReportsAnEmptyList();
    void secondStartReplacesTheFirstWatch();

private:
    QString trashPath() const { return m_tree->path(QStringLiteral(".Trash")); }
    // The folder URL carries a trailing slash, as a directory URL does.
    QUrl trashURL() const { return QUrl::fromLocalFile(trashPath() + QLatin1Char('/')); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TreeBuilder> m_tree;
};

// A fresh temporary tree with an empty .Trash for every test function and every data row.
void TrashMonitorTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_tree = std::make_unique<TreeBuilder>(m_dir->path());
    m_tree->folder(QStringLiteral(".Trash"));
}

// Each row names one Trash entry, its kind (folder, file or symbolic link) and whether it must be
// listed. Only a non-hidden real folder whose name ends in .app, in any letter case, qualifies.
void TrashMonitorTest::listsOnlyBundleFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reported");
    QTest::newRow("bundle folder") << "Tool.app" << "folder" << true;
    QTest::newRow("upper-case extension") << "X.APP" << "folder" << true;
    QTest::newRow("mixed-case extension") << "Mixed.ApP" << "folder" << true;
    QTest::newRow("plain file named like a bundle") << "x.app" << "file" << false;
    QTest::newRow("hidden bundle folder") << ".Hidden.app" << "folder" << false;
    QTest::newRow("folder without the extension") << "Tool" << "folder" << false;
    QTest::newRow("extension inside the name") << "Tool.app.zip" << "folder" << false;
    QTest::newRow("link to a bundle folder") << "Link.app" << "link" << false;
}

void TrashMonitorTest::listsOnlyBundleFolders()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, reported);
    const QString entry = QStringLiteral(".Trash/") + name;
    // A folder row gets a Contents subfolder so the entry is a real bundle-shaped folder. A link
    // row points at a real .app folder outside the Trash, so only the fact that it is a link keeps
    // it out.
    if (kind == QLatin1String("folder"))
        m_tree->folder(entry + QStringLiteral("/Contents"));
    else if (kind == QLatin1String("file"))
        m_tree->file(entry, "not a bundle");
    else
        m_tree->link(entry, m_tree->folder(QStringLiteral("Elsewhere.app")));

    // Listing needs no start: the monitor is only constructed.
    const TrashMonitor monitor(trashURL(), QStringLiteral("test.monitor"));
    const QList<QUrl> expected = reported ? QList<QUrl>{urlOf(m_tree->path(entry))} : QList<QUrl>{};
    QCOMPARE(monitor.appBundlesInTrash(), expected);
}

void TrashMonitorTest::listsNewestFirstAndKeepsOrderOfEqualDates()
{
    const QStringList names{QStringLiteral("A.app"), QStringLiteral("B.app"),
                            QStringLiteral("C.app"), QStringLiteral("D.app")};
    for (const QString &name : names)
        m_tree->folder(QStringLiteral(".Trash/") + name);
    // Dates give the order B (latest), then A and C (equal), then D (60 seconds before earlier).
    m_tree->setModified(QStringLiteral(".Trash/A.app"), earlier);
    m_tree->setModified(QStringLiteral(".Trash/B.app"), later);
    m_tree->setModified(QStringLiteral(".Trash/C.app"), earlier);
    m_tree->setModified(QStringLiteral(".Trash/D.app"), earlier.addSecs(-60));

    const QList<QUrl> bundles = TrashMonitor(trashURL(), QStringLiteral("test.monitor")).appBundlesInTrash();
    QCOMPARE(bundles.size(), 4);
    QCOMPARE(bundles.first(), urlOf(trashPath() + QStringLiteral("/B.app")));
    QCOMPARE(bundles.last(), urlOf(trashPath() + QStringLiteral("/D.app")));

    // A and C share a date: they keep the order in which the folder lists them.
    QStringList listed = QDir(trashPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The folder's own unsorted order with B and D removed leaves A and C in the order the listing
    // must keep for its tie.
    listed.removeAll(QStringLiteral("B.app"));
    listed.removeAll(QStringLiteral("D.app"));
    QCOMPARE(bundles.mid(1, 2), (QList<QUrl>{urlOf(trashPath() + QLatin1Char('/') + listed[0]),
                                             urlOf(trashPath() + QLatin1Char('/') + listed[1])}));
}

void TrashMonitorTest::missingFolderCannotBeWatched()
{
    // A failed start must not leave an inotify descriptor open.
    const int descriptorsBefore = openWatchDescriptors();
    const QString missing = m_tree->path(QStringLiteral("Missing"));
    TrashMonitor monitor(QUrl::fromLocalFile(missing + QLatin1Char('/')), QStringLiteral("test.monitor"));
    HandlerLog log;
    QVERIFY(!monitor.start(log.handler()));
    QCOMPARE(openWatchDescriptors(), descriptorsBefore);

    // Creating the folder later does not bring the watch to life.
    m_tree->folder(QStringLiteral("Missing/Late.app"));
    m_tree->folder(QStringLiteral("Missing/Later.app"));
    // Two bundles appear in the once-missing folder, and the handler must not be called within 200
    // ms.
    QTest::qWait(200);
    QCOMPARE(log.count(), 0);
    // stop on a monitor that never started watching must be harmless.
    monitor.stop(); // idle: nothing to do
}

void TrashMonitorTest::bundleMovedInIsReportedFirst()
{
    // Old.app is already in the Trash before start, and New.app outside has the later date.
    m_tree->folder(QStringLiteral(".Trash/Old.app"));
    m_tree->setModified(QStringLiteral(".Trash/Old.app"), earlier);
    const QString outside = m_tree->folder(QStringLiteral("Applications/New.app/Contents"));
    m_tree->setModified(QStringLiteral("Applications/New.app"), later);

    TrashMonitor monitor(trashURL(), QStringLiteral("test.monitor"));
    HandlerLog log;
    QVERIFY(monitor.start(log.handler()));
    const QString moved = trashPath() + QStringLiteral("/New.app");
    QVERIFY(QDir().rename(m_tree->path(QStringLiteral("Applications/New.app")), moved));

    // The delivery carries the whole Trash, not only the bundle that moved in, with New.app first
    // because its date is later.
    QTRY_COMPARE(log.last(), (QList<QUrl>{urlOf(moved), urlOf(trashPath() + QStringLiteral("/Old.app"))}));
    // The handler was never called on the test thread.
    QVERIFY(!log.ranOn(QThread::currentThread()));
}

void TrashMonitorTest::emptyingTheFolderReportsAnEmptyList()
{
    const QString bundle = m_tree->folder(QStringLiteral(".Trash/Gone.app"));
    TrashMonitor monitor(trashURL(), QStringLiteral("test.monitor"));
    HandlerLog log;
    QVERIFY(monitor.start(log.handler()));
    // Removing the only bundle must still deliver, with an empty list.
    QVERIFY(QDir().rmdir(bundle));

    // count is checked first, because last() is also empty when nothing was delivered.
    QTRY_VERIFY(log.count() > 0);
    QCOMPARE(log.last(), QList<QUrl>{});
}

void TrashMonitorTest::secondStartReplacesTheFirstWatch()
{
    const int descriptorsBefore = openWatchDescriptors();
    TrashMonitor monitor(trashURL(), QStringLiteral("test.monitor"));
    HandlerLog first;
    HandlerLog second;
    QVERIFY(monitor.start(first.handler()));
    // One more descriptor after the first start, and still one more after the second: the first
    // watch was closed.
    QCOMPARE(openWatchDescriptors(), descriptorsBefore + 1);
    QVERIFY(monitor.start(second.handler()));
    QCOMPARE(openWatchDescriptors(), descriptorsBefore + 1);

    const QString bundle = m_tree->folder(QStringLiteral(".Trash/Tool.app"));
    QTRY_COMPARE(second.last(), QList<QUrl>{urlOf(bundle)});
    // Once the second start has taken over, the first handler is never called.
    QCOMPARE(first.count(), 0);

    monitor.stop();
    // stop closes the descriptor, and a bundle created afterwards brings no further delivery
    // within 200 ms.
    QCOMPARE(openWatchDescriptors(), descriptorsBefore);
    const qsizetype deliveries = second.count();
    m_tree->folder(QStringLiteral(".Trash/Other.app"));
    QTest::qWait(200);
    QCOMPARE(second.count(), deliveries);
}

KORVANE_TEST_MAIN(TrashMonitorTest)
#include "tst_trashmonitor.moc"
