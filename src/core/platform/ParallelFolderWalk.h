#pragma once

#include "platform/WalkVisitor.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class FileTally;
struct SharedSubtree;

// A folder walk that threads of its own help with, for a visitor made from a FileTally
// without a bound. Any other visitor and a bounded tally are walked by FolderWalk on the
// calling thread alone, and so is everything in a process that may not hold the descriptors
// of helpers or may run on one processor only.
//
// Every thread, the calling one and up to min(4, processors the process may run on) - 1
// helpers, takes subtrees from one queue and counts them into totals: files, bytes and the
// polls their entries stand for. The calling thread walks the whole folder first; once a
// walk has met `shareAfter` entries, each walk offers the subfolders it will reach later
// while the queue runs short, and walks in place one that nobody took by the time it gets
// there. Nobody waits for another's subtree: a subtree records where in its walk those of
// others come, and the calling thread feeds the tally each counted subtree's totals in the
// one-thread walk's order, so the tally ends with exactly what the walk on one thread gives
// it, polls included.
//
// Sharing has to pay: each offer spends `entriesToPay` entries of a credit, and each subtree
// another thread counted gives back the entries it held (one that nobody took, most of its
// price). The walk starts with, and keeps at most, credit for `unpaidHandOvers` offers;
// where subtrees hold fewer entries than their hand-over costs (many tiny folders, a chain
// of levels) it soon offers no more and goes on as one thread.
//
// A helper that runs out of descriptors or meets a folder moved away puts its subtree back,
// and the walk shares no more. The calling thread goes on, giving back the descriptors of
// its own shallow folders as the walk on one thread does, and walks what was put back from
// its start once the helpers are idle; what lies in a subtree walked again is not walked on
// its own as well, so a file is sized twice at most unless the calling thread cannot go on
// either. No thread outlives the walk.
class ParallelFolderWalk {
public:
    static constexpr size_t shareAfter = 1000;
    // A subtree handed over pays for its hand-over when it holds this many entries; the walk
    // starts with credit for `unpaidHandOvers` hand-overs that do not pay.
    static constexpr size_t entriesToPay = 64;
    static constexpr size_t unpaidHandOvers = 16;

    ParallelFolderWalk(const WalkVisitor &visitor, const QString &path);
    ~ParallelFolderWalk();
    ParallelFolderWalk(const ParallelFolderWalk &) = delete;
    ParallelFolderWalk &operator=(const ParallelFolderWalk &) = delete;

    // Visits everything below the open folder `fd`, which the walk takes over; false once
    // the visitor ended the walk.
    bool run(int fd);

private:
    class Counter;

    bool helpersAllowed() const;
    size_t helperCount();
    bool wantsSubtree();
    std::shared_ptr<SharedSubtree> offer(int fd, const std::shared_ptr<SharedSubtree> &within);
    int reclaim(SharedSubtree &subtree);
    void addCredit(qint64 entries);
    void help();
    std::shared_ptr<SharedSubtree> nextSubtree(bool calling);
    bool superseded(const SharedSubtree &subtree) const;
    void finish(const std::shared_ptr<SharedSubtree> &subtree, bool counted);

    const WalkVisitor &m_visitor;
    FileTally *const m_tally;
    const QString &m_path;
    std::optional<size_t> m_helpers; // decided when the walk starts
    const SharedSubtree *m_root = nullptr;

    std::mutex m_mutex; // guards what follows up to m_threads
    std::condition_variable m_offered; // helpers wait here for subtrees
    std::condition_variable m_changed; // the calling thread, for subtrees or the end
    std::deque<std::shared_ptr<SharedSubtree>> m_queue; // offered, oldest first
    bool m_finishing = false;
    size_t m_counting = 0; // subtrees taken and not finished
    std::vector<std::thread> m_threads;

    std::atomic<qint64> m_credit{qint64(entriesToPay * unpaidHandOvers)}; // entries; see addCredit()
    std::atomic<size_t> m_waiting{0}; // offered and not taken yet
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_alone{false}; // the calling thread walks what is left by itself
};
