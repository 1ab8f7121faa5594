#include "controller/MainThreadQueue.h"

#include "controller/BackgroundTask.h"

#include <QCoreApplication>
#include <QMetaObject>

MainThreadQueue &MainThreadQueue::instance()
{
    // Kept for the life of the process: calls posted late find a queue, and with the
    // application gone they are simply never run.
    static MainThreadQueue *const queue = [] {
        auto *created = new MainThreadQueue;
        created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return *queue;
}

namespace {

// The queue is made with the application, on its thread. Made by the first pool thread
// that posts, it would reach the main thread through Qt's event queue alone, an ordering
// that race detectors cannot see in an uninstrumented Qt.
void createMainThreadQueue()
{
    MainThreadQueue::instance();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(createMainThreadQueue)

void MainThreadQueue::post(std::function<void()> call)
{
    {
        std::lock_guard guard(m_lock);
        m_pending.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
}

void MainThreadQueue::runPending()
{
    std::function<void()> call;
    {
        std::lock_guard guard(m_lock);
        if (m_pending.empty())
            return;
        call = std::move(m_pending.front());
        m_pending.pop_front();
    }
    call();
}

void postToMainThread(std::function<void()> call)
{
    MainThreadQueue::instance().post(std::move(call));
}
