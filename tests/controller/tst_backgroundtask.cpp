/*
 * Tests the background-task primitives: the cancellation token, detached work on the global pool
 * and its thread priority, delivery of results to the main thread through a guarded receiver, the
 * unshared copy helper, and the raw string forms of two enums. Waits use semaphores or
 * waitForDone, bounded by the hang bound, so a broken primitive fails the test instead of hanging
 * the run.
 */
#include "KorvaneTestMain.h"
#include "controller/AdvancedDestination.h"
#include "controller/BackgroundTask.h"
#include "controller/CancellationToken.h"
#include "controller/KorvaneMode.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

class BackgroundTaskTest : public QObject {
    Q_OBJECT

private slots:
    void tokenStaysCancelled();
    void tokenIsSharedAcrossThreads();
    void workRunsOffTheMainThreadAndSeesCancellation();
    void everyStartedWorkRunsOnceAtItsPriority();
    void unsharedCopySharesNoBuffer();
    void resultsHopToTheMainThread();
    void resultsForADestroyedReceiverAreDropped();
    void modeRawValues_data();
    void modeRawValues();
    void destinationRawValues_data();
    void destinationRawValues();
};

void BackgroundTaskTest::tokenStaysCancelled()
{
    // Cancelling is one-way and idempotent; a second cancel keeps the token cancelled.
    CancellationToken token;
    QVERIFY(!token.isCancelled());
    token.cancel();
    QVERIFY(token.isCancelled());
    token.cancel();
    QVERIFY(token.isCancelled());
}

void BackgroundTaskTest::tokenIsSharedAcrossThreads()
{
    auto token = std::make_shared<CancellationToken>();
    std::atomic<long> polls = 0;
    // The poller spins until it sees the cancel made on the test thread.
    std::thread poller([token, &polls] {
        while (!token->isCancelled())
            ++polls;
    });
    // Waiting for at least one poll means the cancel reaches a loop that is already running, not
    // one that has yet to start.
    QTRY_VERIFY(polls > 0);
    token->cancel();
    poller.join();
    QVERIFY(token->isCancelled());
}

void BackgroundTaskTest::workRunsOffTheMainThreadAndSeesCancellation()
{
    QSemaphore started;
    QSemaphore finished;
    // Atomic because the pool thread writes it while the test thread reads it.
    std::atomic<QThread *> workThread = nullptr;
    const BackgroundTask task = BackgroundTask::detached(
        BackgroundTask::Priority::utility, [&](const BackgroundTask &self) {
            workThread = QThread::currentThread();
            started.release();
            // The work ends only once it sees the cancel, so acquiring finished proves the cancel
            // reached the pool thread.
            while (!self.isCancelled())
                QThread::msleep(1);
            finished.release();
        });
    QVERIFY(started.tryAcquire(1, hangBoundMs));
    QVERIFY(workThread.load() != QThread::currentThread());
    QVERIFY(!task.isCancelled());
    task.cancel();
    QVERIFY(task.isCancelled());
    QVERIFY(finished.tryAcquire(1, hangBoundMs));
}

void BackgroundTaskTest::everyStartedWorkRunsOnceAtItsPriority()
{
    constexpr int count = 40;
    std::mutex lock;
    QList<std::pair<int, QThread::Priority>> runs;
    for (int index = 0; index < count; ++index) {
        // Odd indices run at utility and even ones at userInitiated. The check below expects these
        // to map to LowPriority and NormalPriority.
        const auto priority = index % 2 ? BackgroundTask::Priority::utility : BackgroundTask::Priority::userInitiated;
        BackgroundTask::detached(priority, [index, &lock, &runs](const BackgroundTask &) {
            std::lock_guard guard(lock);
            runs.append({index, QThread::currentThread()->priority()});
        });
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(hangBoundMs));
    std::lock_guard guard(lock);
    // After sorting by index, entry i must hold index i. With 40 entries, that proves each work
    // item ran exactly once.
    std::sort(runs.begin(), runs.end());
    QCOMPARE(runs.size(), count);
    for (int index = 0; index < count; ++index) {
        QCOMPARE(runs[index].first, index);
        QCOMPARE(runs[index].second, index % 2 ? QThread::LowPriority : QThread::NormalPriority);
    }
}

void BackgroundTaskTest::unsharedCopySharesNoBuffer()
{
    const QStringList list{QStringLiteral("a"), QStringLiteral("b")};
    const QStringList copy = unsharedCopy(list);
    QCOMPARE(copy, list);
    // isSharedWith being false means the copy owns its own buffer even though the contents are
    // equal.
    QVERIFY(!copy.isSharedWith(list));
}

void BackgroundTaskTest::resultsHopToTheMainThread()
{
    QObject receiver;
    QThread *appliedOn = nullptr;
    int applied = 0;
    // The receiver is captured as a QPointer, so the delivery can tell whether it still exists.
    BackgroundTask::detached(BackgroundTask::Priority::userInitiated,
                             [receiver = QPointer<QObject>(&receiver), &appliedOn, &applied](const BackgroundTask &) {
                                 applyOnMainThread(receiver, [&](QObject &) {
                                     appliedOn = QThread::currentThread();
                                     ++applied;
                                 });
                             });
    // QTRY runs the event loop, which is where the queued call is applied.
    QTRY_COMPARE(applied, 1);
    QCOMPARE(appliedOn, QThread::currentThread());
}

void BackgroundTaskTest::resultsForADestroyedReceiverAreDropped()
{
    auto receiver = std::make_unique<QObject>();
    int applied = 0;
    BackgroundTask::detached(BackgroundTask::Priority::utility,
                             [weak = QPointer<QObject>(receiver.get()), &applied](const BackgroundTask &) {
                                 applyOnMainThread(weak, [&](QObject &) { ++applied; });
                             });
    // After waitForDone, the work has queued its call, but the event loop has not delivered it
    // yet.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(hangBoundMs));
    receiver.reset(); // the queued call is still waiting for the event loop
    QCoreApplication::processEvents();
    // The receiver was gone before processEvents delivered the call, so the body never ran.
    QCOMPARE(applied, 0);
}

void BackgroundTaskTest::modeRawValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<KorvaneMode>>("expected");
    QTest::newRow("drop") << "drop" << std::optional(KorvaneMode::drop);
    QTest::newRow("apps") << "apps" << std::optional(KorvaneMode::apps);
    QTest::newRow("results") << "results" << std::optional(KorvaneMode::results);
    QTest::newRow("success") << "success" << std::optional(KorvaneMode::success);
    QTest::newRow("cleanupIssues") << "cleanupIssues" << std::optional(KorvaneMode::cleanupIssues);
    // Raw values match exactly: a capital letter, a lower-case "issues" or an empty string yields
    // no mode.
    QTest::newRow("capitalised") << "Drop" << std::optional<KorvaneMode>();
    QTest::newRow("lower-case issues") << "cleanupissues" << std::optional<KorvaneMode>();
    QTest::newRow("empty") << "" << std::optional<KorvaneMode>();
}

void BackgroundTaskTest::modeRawValues()
{
    QFETCH(QString, text);
    QFETCH(std::optional<KorvaneMode>, expected);
    QCOMPARE(fromRawValue<KorvaneMode>(text), expected);
    // Round trip: a parsed value must turn back into the same text.
    if (expected)
        QCOMPARE(rawValue(*expected), text);
}

void BackgroundTaskTest::destinationRawValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<AdvancedDestination>>("expected");
    QTest::newRow("Leftovers") << "Leftovers" << std::optional(AdvancedDestination::leftovers);
    QTest::newRow("Inventory") << "Inventory" << std::optional(AdvancedDestination::inventory);
    QTest::newRow("History") << "History" << std::optional(AdvancedDestination::history);
    QTest::newRow("Settings") << "Settings" << std::optional(AdvancedDestination::settings);
    // Destination raw values are capitalised, so lower case or a trailing space is rejected.
    QTest::newRow("case name") << "leftovers" << std::optional<AdvancedDestination>();
    QTest::newRow("trailing space") << "History " << std::optional<AdvancedDestination>();
}

void BackgroundTaskTest::destinationRawValues()
{
    QFETCH(QString, text);
    QFETCH(std::optional<AdvancedDestination>, expected);
    QCOMPARE(fromRawValue<AdvancedDestination>(text), expected);
    if (expected)
        QCOMPARE(rawValue(*expected), text);
}

KORVANE_TEST_MAIN(BackgroundTaskTest)
#include "tst_backgroundtask.moc"
