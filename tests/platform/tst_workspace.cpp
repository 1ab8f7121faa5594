/*
 * Tests Workspace::recycle, which moves a list of file URLs into the .Trash of the home folder. It
 * reports through a completion callback with a map from each moved URL to its new URL and an
 * optional error. The recycle helper blocks on a semaphore until the callback runs, then waits
 * briefly so that a second callback would be counted. The cases check that the callback runs once,
 * on another thread, and that one failed item does not stop the rest. They also check that a Trash
 * that is not a folder moves nothing.
 */
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QSemaphore>
#include <QThread>

#include <atomic>

class WorkspaceTest : public QObject {
    Q_OBJECT

private slots:
    void recycleMovesEveryItemOnAWorkerThread();
    void failedItemDoesNotStopTheOthers();
    void unusableTrashMovesNothing();
};

namespace {

// Filled in by the callback. calls is atomic because the callback runs on a thread other than the
// test's.
struct Outcome {
    QHash<QUrl, QUrl> newURLs;
    std::optional<PlatformError> error;
    QThread *thread = nullptr;
    std::atomic<int> calls = 0;
};

// Runs one recycle request and waits for its completion.
void recycle(const QList<QUrl> &urls, Outcome &outcome)
{
    QSemaphore done;
    Workspace::sharedWorkspace()->recycle(urls, [&](const QHash<QUrl, QUrl> &newURLs,
                                                    const std::optional<PlatformError> &error) {
        outcome.newURLs = newURLs;
        outcome.error = error;
        outcome.thread = QThread::currentThread();
        ++outcome.calls;
        done.release();
    });
    // If the wait times out, QVERIFY returns from this helper only, and the caller's checks then
    // fail on an outcome that is still empty.
    QVERIFY(done.tryAcquire(1, hangBoundMs));
    QThread::msleep(50); // a second call would arrive now
}

QString trashPath()
{
    return QDir::homePath() + "/.Trash";
}

} // namespace

void WorkspaceTest::recycleMovesEveryItemOnAWorkerThread()
{
    TreeBuilder tree(QDir::homePath() + "/moved");
    const QUrl file = QUrl::fromLocalFile(tree.file("prefs.plist"));
    // A folder URL keeps its trailing slash, and the URL returned for it is expected to keep one
    // too.
    const QUrl folder = QUrl::fromLocalFile(tree.folder("Caches") + "/");
    Outcome outcome;
    recycle({file, folder}, outcome);
    QCOMPARE(outcome.calls.load(), 1);
    QVERIFY(outcome.thread != QThread::currentThread());
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.newURLs.size(), 2);
    QCOMPARE(outcome.newURLs.value(file), QUrl::fromLocalFile(trashPath() + "/prefs.plist"));
    QCOMPARE(outcome.newURLs.value(folder), QUrl::fromLocalFile(trashPath() + "/Caches/"));
    QVERIFY(!QFileInfo::exists(file.toLocalFile()));
    QVERIFY(QFileInfo(trashPath() + "/Caches").isDir());
}

void WorkspaceTest::failedItemDoesNotStopTheOthers()
{
    TreeBuilder tree(QDir::homePath() + "/partly");
    const QUrl missing = QUrl::fromLocalFile(tree.path("gone-first"));
    const QUrl alsoMissing = QUrl::fromLocalFile(tree.path("gone-second"));
    const QUrl present = QUrl::fromLocalFile(tree.file("present.log"));
    Outcome outcome;
    recycle({missing, present, alsoMissing}, outcome);
    QCOMPARE(outcome.calls.load(), 1);
    QVERIFY(outcome.error);
    // The reported error belongs to the first failing item, gone-first, even though gone-second
    // fails as well.
    QVERIFY(outcome.error->localizedDescription().startsWith("“gone-first”"));
    // Only the item that moved appears in the map; the missing ones have no entry.
    QCOMPARE(outcome.newURLs.keys(), QList<QUrl>{present});
    QVERIFY(QFileInfo::exists(trashPath() + "/present.log"));
}

void WorkspaceTest::unusableTrashMovesNothing()
{
    QVERIFY(QDir(trashPath()).removeRecursively());
    // An ordinary file named .Trash makes the Trash unusable for the whole request.
    TreeBuilder(QDir::homePath()).file(".Trash", "not a folder");
    TreeBuilder tree(QDir::homePath() + "/refused");
    const QUrl first = QUrl::fromLocalFile(tree.file("a.log"));
    const QUrl second = QUrl::fromLocalFile(tree.file("b.log"));
    Outcome outcome;
    recycle({first, second}, outcome);
    // The blocking file is removed before the checks, because a failed check ends the test early
    // and would otherwise leave it in place for later tests.
    QVERIFY(QFile::remove(trashPath()));
    QCOMPARE(outcome.calls.load(), 1);
    QVERIFY(outcome.error);
    QVERIFY(outcome.error->localizedDescription().startsWith(QStringLiteral("The Trash folder “%1” can’t be used").arg(trashPath())));
    QVERIFY(outcome.newURLs.isEmpty());
    QVERIFY(QFileInfo::exists(first.toLocalFile()));
    QVERIFY(QFileInfo::exists(second.toLocalFile()));
}

KORVANE_TEST_MAIN(WorkspaceTest)
#include "tst_workspace.moc"
