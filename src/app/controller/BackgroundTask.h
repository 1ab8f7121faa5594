#pragma once

#include <QList>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

// The handle of work running detached on the thread pool. Cancelling only raises a flag
// that the work polls; the work runs to its end either way. Copies share the flag.
class BackgroundTask {
public:
    // "Utility" runs below normal thread priority, "user-initiated" at normal priority.
    enum class Priority { utility, userInitiated };

    using Work = std::function<void(const BackgroundTask &task)>;

    // Starts `work` on the global thread pool and returns its handle; the work gets the
    // handle too, to poll its cancellation. The work must not throw.
    static BackgroundTask detached(Priority priority, Work work);

    void cancel() const;
    bool isCancelled() const;

private:
    BackgroundTask();

    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

// Runs `call` on the main thread, after the calls queued before it. Callable from any thread.
// The calls pass through a queue under a standard lock, so each call's captures are handed
// over with an ordering that race detectors can see.
void postToMainThread(std::function<void()> call);

// A copy of `list` in a buffer of its own, for a background task to read. The main thread
// changes its lists in place, and Qt decides whether such a change copies a shared buffer
// first by a relaxed load of its reference count: that orders nothing after the reads of
// a task that shared the buffer and has just let it go. The elements stay shared, as
// records are never changed in place.
template <typename T>
QList<T> unsharedCopy(const QList<T> &list)
{
    return QList<T>(list.cbegin(), list.cend());
}

// Queues `apply(receiver)` to the main thread; it runs there only if the receiver still
// exists. Callable from any thread; the weak reference is tested on the main thread only.
template <typename T, typename Apply>
void applyOnMainThread(QPointer<T> receiver, Apply apply)
{
    postToMainThread([receiver = std::move(receiver), apply = std::move(apply)]() mutable {
        if (receiver)
            apply(*receiver);
    });
}
