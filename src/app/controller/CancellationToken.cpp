/*
 * Both calls take the token's mutex, so a cancel on one thread is seen by a poll on another.
 */
#include "controller/CancellationToken.h"

void CancellationToken::cancel()
{
    std::lock_guard guard(m_lock);
    m_cancelled = true;
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}
