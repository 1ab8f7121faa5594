#pragma once

#include "model/CleanupSession.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class HistoryStore;

// Keeps the history file in step with the controller off the main thread. It holds the list
// the file will hold once every step queued so far is done, and runs the steps (recording a
// session, reading the file again) one at a time, in the order they were queued, on a
// background task: each step starts from what the one before it left, so no session is lost
// to a step that was still running.
class HistoryRecorder {
public:
    // What a step left: the sessions the file holds now (newest first), or, when a write
    // failed, its description (the file and the list it shows stay as they were).
    struct Outcome {
        std::optional<QList<CleanupSession>> history;
        QString failure;
    };
    // Called on the background task, once per step.
    using Done = std::function<void(Outcome outcome)>;

    explicit HistoryRecorder(std::shared_ptr<HistoryStore> store);
    // Waits for every step queued so far, so that a quit loses no session.
    ~HistoryRecorder();

    HistoryRecorder(const HistoryRecorder &) = delete;
    HistoryRecorder &operator=(const HistoryRecorder &) = delete;

    // The sessions the file held when it was read before any step was queued. Without it
    // the first step reads the file.
    void startFrom(const QList<CleanupSession> &stored);
    // Writes the list with the session in place of the stored session of the same identity
    // (the base of a Finder recovery), else first. A failed write keeps the session in the
    // list, so the next write that succeeds stores it.
    void record(const CleanupSession &session, Done done);
    // Reads the file again and reports what it holds. The list from then on is the file's,
    // merged with the sessions no write has stored yet, so a later write still stores them.
    void reload(Done done);

private:
    // The list the next write stores: what the file holds after the steps done so far, with
    // the sessions no write has stored yet. No list until it is known.
    struct Known {
        std::optional<QList<CleanupSession>> sessions;
        // The identities of the sessions in the list that the file does not hold as listed.
        QSet<QUuid> unstored;
    };
    using Step = std::function<void(const HistoryStore &store, Known &known)>;

    struct Queue {
        explicit Queue(std::shared_ptr<HistoryStore> store) : store(std::move(store)) {}

        const std::shared_ptr<HistoryStore> store;
        std::mutex lock;
        std::condition_variable idle;
        std::deque<Step> steps;
        bool draining = false;
        // Touched only by the running step, or under the lock before any step.
        Known known;
    };

    void enqueue(Step step);
    static void drain(Queue &queue);

    const std::shared_ptr<Queue> m_queue;
};
