#include "controller/HistoryRecorder.h"

#include "controller/BackgroundTask.h"
#include "platform/PlatformError.h"
#include "store/HistoryStore.h"

#include <QHash>

#include <algorithm>
#include <utility>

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

// The sessions read, with each unstored session of the held list in the place of its
// entry in the file, or, when the file lacks it, before the first later session of the held
// list that the file holds (at the end when there is none): the newest stay first.
QList<CleanupSession> withUnstored(QList<CleanupSession> read, const QList<CleanupSession> &held,
                                   const QSet<QUuid> &unstored)
{
    QHash<QUuid, qsizetype> readIndex;
    readIndex.reserve(read.size());
    for (qsizetype index = 0; index < read.size(); ++index)
        readIndex.insert(read.at(index).id(), index);

    QHash<QUuid, QList<CleanupSession>> missingBefore; // by the identity of a session read
    QList<CleanupSession> missing; // since the last held session that the file holds
    for (const CleanupSession &session : held) {
        const auto found = readIndex.constFind(session.id());
        if (found == readIndex.cend()) {
            if (unstored.contains(session.id()))
                missing.append(session);
        } else {
            if (unstored.contains(session.id()))
                read[*found] = session;
            if (!missing.isEmpty())
                missingBefore.insert(session.id(), std::exchange(missing, {}));
        }
    }
    if (missingBefore.isEmpty() && missing.isEmpty())
        return read;

    QList<CleanupSession> merged;
    merged.reserve(read.size() + unstored.size());
    for (const CleanupSession &session : std::as_const(read)) {
        merged.append(missingBefore.value(session.id()));
        merged.append(session);
    }
    merged.append(missing);
    return merged;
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
    m_queue->known.sessions = unsharedCopy(stored);
}

void HistoryRecorder::record(const CleanupSession &session, Done done)
{
    enqueue([session, done = std::move(done)](const HistoryStore &store, Known &known) {
        Outcome outcome;
        try {
            if (!known.sessions)
                known.sessions = store.load();
            QList<CleanupSession> &sessions = *known.sessions;
            const CleanupSession stored = HistoryStore::storedForm(session);
            const auto same = std::find_if(sessions.begin(), sessions.end(),
                                           [&stored](const CleanupSession &entry) { return entry.id() == stored.id(); });
            if (same != sessions.end())
                *same = stored; // the base of a Finder recovery, recorded when its own run ended
            else
                sessions.prepend(stored);
            known.unstored.insert(stored.id());
            store.save(sessions);
            known.unstored.clear();
            outcome.history = unsharedCopy(sessions);
        } catch (const std::exception &error) {
            outcome.failure = PlatformError::describe(error);
        }
        done(std::move(outcome));
    });
}

void HistoryRecorder::reload(Done done)
{
    enqueue([done = std::move(done)](const HistoryStore &store, Known &known) {
        const QList<CleanupSession> stored = sharingUnchanged(store.load(), known.sessions);
        known.sessions = known.unstored.isEmpty() ? stored : withUnstored(stored, *known.sessions, known.unstored);
        done(Outcome{unsharedCopy(stored), {}});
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
        step(*queue.store, queue.known);
    }
}
