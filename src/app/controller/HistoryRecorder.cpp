#include "controller/HistoryRecorder.h"

#include "controller/BackgroundTask.h"
#include "platform/PlatformError.h"
#include "store/HistoryStore.h"

#include <QHash>

#include <algorithm>

namespace {

// The sessions read, each one equal to a session held before replaced by that one, which
// shares its data with the list the main thread shows: comparing the two lists there then
// walks no item of an unchanged session.
QList<CleanupSession> sharingUnchanged(QList<CleanupSession> read, const std::optional<QList<CleanupSession>> &held)
{
    if (!held)
        return read;
    QHash<QUuid, qsizetype> heldIndex;
    heldIndex.reserve(held->size());
    for (qsizetype index = 0; index < held->size(); ++index)
        heldIndex.insert(held->at(index).id(), index);
    for (CleanupSession &session : read) {
        const auto found = heldIndex.constFind(session.id());
        if (found != heldIndex.cend() && held->at(*found) == session)
            session = held->at(*found);
    }
    return read;
}

} // namespace

HistoryRecorder::HistoryRecorder(std::shared_ptr<HistoryStore> store)
    : m_queue(std::make_shared<Queue>(std::move(store)))
{
}

HistoryRecorder::~HistoryRecorder()
{
    std::unique_lock guard(m_queue->lock);
    m_queue->idle.wait(guard, [this] { return !m_queue->draining; });
}

void HistoryRecorder::startFrom(const QList<CleanupSession> &stored)
{
    std::lock_guard guard(m_queue->lock);
    m_queue->sessions = unsharedCopy(stored);
}

void HistoryRecorder::record(const CleanupSession &session, Done done)
{
    enqueue([session, done = std::move(done)](const HistoryStore &store,
                                              std::optional<QList<CleanupSession>> &known) {
        Outcome outcome;
        try {
            if (!known)
                known = store.load();
            QList<CleanupSession> &sessions = *known;
            const CleanupSession stored = HistoryStore::storedForm(session);
            const auto same = std::find_if(sessions.begin(), sessions.end(),
                                           [&stored](const CleanupSession &entry) { return entry.id() == stored.id(); });
            if (same != sessions.end())
                *same = stored; // the base of a Finder recovery, recorded when its own run ended
            else
                sessions.prepend(stored);
            store.save(sessions);
            outcome.history = unsharedCopy(sessions);
        } catch (const std::exception &error) {
            outcome.failure = PlatformError::describe(error);
        }
        done(std::move(outcome));
    });
}

void HistoryRecorder::reload(Done done)
{
    enqueue([done = std::move(done)](const HistoryStore &store, std::optional<QList<CleanupSession>> &known) {
        known = sharingUnchanged(store.load(), known);
        done(Outcome{unsharedCopy(*known), {}});
    });
}

void HistoryRecorder::enqueue(Step step)
{
    {
        std::lock_guard guard(m_queue->lock);
        m_queue->steps.push_back(std::move(step));
        if (m_queue->draining)
            return; // the running task takes it after the steps before it
        m_queue->draining = true;
    }
    BackgroundTask::detached(BackgroundTask::Priority::userInitiated,
                             [queue = m_queue](const BackgroundTask &) { drain(*queue); });
}

void HistoryRecorder::drain(Queue &queue)
{
    for (;;) {
        Step step;
        {
            std::lock_guard guard(queue.lock);
            if (queue.steps.empty()) {
                queue.draining = false;
                queue.idle.notify_all();
                return;
            }
            step = std::move(queue.steps.front());
            queue.steps.pop_front();
        }
        step(*queue.store, queue.sessions);
    }
}
