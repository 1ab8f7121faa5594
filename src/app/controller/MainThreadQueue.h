#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// The calls that background tasks hand to the main thread, run there in order.
class MainThreadQueue : public QObject {
    Q_OBJECT

public:
    // The one queue, on the application's thread; created when the application starts.
    static MainThreadQueue &instance();

    void post(std::function<void()> call);

private slots:
    void runPending();

private:
    MainThreadQueue() = default;

    std::mutex m_lock; // guards m_pending only; never held while a call runs
    std::deque<std::function<void()>> m_pending;
};
