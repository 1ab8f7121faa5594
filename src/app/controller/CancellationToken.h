#pragma once

#include <mutex>

// The cancellation flag of one scan: set on the main thread, polled by the background
// task. A cancelled token is never reset.
class CancellationToken {
public:
    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};
