#pragma once

#include "platform/FileManager.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct SharedSubtree;

// A folder walk that threads of its own help with: once the walk has met `shareAfter`
// entries it offers the subfolders it will reach later to up to min(4, cores) - 1 helper
// threads, which walk them ahead into records (and offer theirs in turn). The visitor is
// called on the walk's own thread only and sees exactly what FolderWalk shows on one
// thread, in the same order: a subfolder nobody took yet is walked in place, one a helper
// took is replayed from its records, and an error the helper met is thrown where the walk
// on one thread would have thrown it. While the walk's own thread waits for a helper's
// records it takes offered subfolders too. No thread outlives the walk.
class ParallelFolderWalk {
public:
    static constexpr size_t shareAfter = 1000;

    ParallelFolderWalk(const FileManager::WalkVisitor &visitor, const QString &path);
    ~ParallelFolderWalk();
    ParallelFolderWalk(const ParallelFolderWalk &) = delete;
    ParallelFolderWalk &operator=(const ParallelFolderWalk &) = delete;

    // Visits everything below the open folder `fd`, which the walk takes over; false once
    // the visitor ended the walk.
    bool run(int fd);

private:
    class Exchange;
    class Recorder;

    bool helpersAllowed() const;
    size_t helperCount();
    SharedSubtree *offer(int fd);
    void help();
    SharedSubtree *takeOffered();
    void record(SharedSubtree &subtree);
    bool replay(SharedSubtree &subtree);
    void awaitRecords(SharedSubtree &subtree);

    const FileManager::WalkVisitor &m_visitor;
    const QString &m_path;
    std::optional<size_t> m_helpers; // decided when the walk first shares

    std::mutex m_mutex; // guards what follows up to m_threads
    std::condition_variable m_offered;
    std::deque<SharedSubtree *> m_queue; // offered to the helpers, oldest first
    std::vector<std::unique_ptr<SharedSubtree>> m_subtrees;
    bool m_finishing = false;
    std::vector<std::thread> m_threads;

    std::atomic<size_t> m_waiting{0}; // offered and not taken yet
    std::atomic<bool> m_stopped{false};
};
