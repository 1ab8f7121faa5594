#include "controller/BackgroundTask.h"

#include <QThread>
#include <QThreadPool>

BackgroundTask::BackgroundTask() : m_cancelled(std::make_shared<std::atomic<bool>>(false)) {}

BackgroundTask BackgroundTask::detached(Priority priority, Work work)
{
    BackgroundTask task;
    QThreadPool::globalInstance()->start([task, priority, work = std::move(work)] {
        QThread *thread = QThread::currentThread();
        thread->setPriority(priority == Priority::utility ? QThread::LowPriority : QThread::NormalPriority);
        work(task);
        // Pool threads are reused by other work.
        thread->setPriority(QThread::NormalPriority);
    });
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
