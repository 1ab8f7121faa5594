#include "controller/BackgroundTask.h"

#include <QThread>
#include <QThreadPool>

#include <deque>
#include <mutex>

namespace {

struct PendingWork {
    BackgroundTask task;
    BackgroundTask::Priority priority;
    BackgroundTask::Work work;
};

// The work started and not yet taken by a pool thread. QThreadPool hands a runnable over
// under its own mutex, which race detectors cannot see in an uninstrumented Qt; the work
// and its captures pass through this queue under a standard lock instead, and the
// runnable given to the pool holds nothing a pool thread reads.
class PendingWorkQueue {
public:
    static PendingWorkQueue &instance()
    {
        static PendingWorkQueue queue;
        return queue;
    }

    void push(PendingWork work)
    {
        std::lock_guard guard(m_lock);
        m_pending.push_back(std::move(work));
    }

    // Every runnable is started after its own push, so one is always waiting.
    PendingWork pop()
    {
        std::lock_guard guard(m_lock);
        PendingWork next = std::move(m_pending.front());
        m_pending.pop_front();
        return next;
    }

private:
    std::mutex m_lock;
    std::deque<PendingWork> m_pending;
};

void runNextPendingWork()
{
    const PendingWork next = PendingWorkQueue::instance().pop();
    QThread *thread = QThread::currentThread();
    thread->setPriority(next.priority == BackgroundTask::Priority::utility ? QThread::LowPriority
                                                                           : QThread::NormalPriority);
    next.work(next.task);
    // Pool threads are reused by other work.
    thread->setPriority(QThread::NormalPriority);
}

} // namespace

BackgroundTask::BackgroundTask() : m_cancelled(std::make_shared<std::atomic<bool>>(false)) {}

BackgroundTask BackgroundTask::detached(Priority priority, Work work)
{
    BackgroundTask task;
    PendingWorkQueue::instance().push({task, priority, std::move(work)});
    QThreadPool::globalInstance()->start([] { runNextPendingWork(); });
    return task;
}

void BackgroundTask::cancel() const
{
    m_cancelled->store(true);
}

bool BackgroundTask::isCancelled() const
{
    return m_cancelled->load();
}
