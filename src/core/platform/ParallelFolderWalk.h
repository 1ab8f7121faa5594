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
// without a bound; any other visitor, and a bounded tally, is walked by FolderWalk on the
// calling thread alone.
//
// Once the walk has met `shareAfter` entries it offers the subfolders it will reach later to
// up to min(4, cores) - 1 helper threads, which count them (and offer theirs in turn) into
// totals: files, bytes and the polls their entries stand for. The tally is fed on the walk's
// own thread only, and ends with exactly what the walk on one thread gives it: a subfolder
// nobody took yet is walked in place; one a helper took comes in as its totals, in the
// walk's order. The walk opens again and walks itself a subfolder a helper gave back (it ran
// out of descriptors, which the walk here can free, or met a folder moved away). While the walk's own thread waits for totals it counts
// offered subfolders too. When the walk's own thread runs short of descriptors, the helpers
// give back what they hold and the walk goes on alone. No thread outlives the walk.
class ParallelFolderWalk {
public:
    static constexpr size_t shareAfter = 1000;

    ParallelFolderWalk(const WalkVisitor &visitor, const QString &path);
    ~ParallelFolderWalk();
    ParallelFolderWalk(const ParallelFolderWalk &) = delete;
    ParallelFolderWalk &operator=(const ParallelFolderWalk &) = delete;

    // Visits everything below the open folder `fd`, which the walk takes over; false once
    // the visitor ended the walk.
    bool run(int fd);

private:
    class Counter;
    class OwnExchange;

    bool helpersAllowed() const;
    size_t helperCount();
    bool wantsSubtree();
    std::shared_ptr<SharedSubtree> offer(int fd);
    int reclaim(SharedSubtree &subtree);
    void help();
    std::shared_ptr<SharedSubtree> takeOffered();
    void finish(SharedSubtree &subtree, bool givenBack);
    void freeDescriptors();

    const WalkVisitor &m_visitor;
    FileTally *const m_tally;
    const QString &m_path;
    std::optional<size_t> m_helpers; // decided when the walk first shares

    std::mutex m_mutex; // guards what follows up to m_threads
    std::condition_variable m_offered;  // helpers wait here for subtrees
    std::condition_variable m_changed;  // the walk's own thread, for subtrees or totals
    std::deque<std::shared_ptr<SharedSubtree>> m_queue; // offered to the helpers, oldest first
    bool m_finishing = false;
    size_t m_counting = 0; // subtrees taken and not finished
    std::vector<std::thread> m_threads;

    std::atomic<size_t> m_waiting{0}; // offered and not taken yet
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_short{false}; // of descriptors: the walk goes on alone
    std::unique_ptr<Counter> m_ownCounter; // the walk's own thread's, while it waits
};
