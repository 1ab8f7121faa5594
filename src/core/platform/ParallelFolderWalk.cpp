#include "platform/ParallelFolderWalk.h"

#include "platform/FolderWalk.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <system_error>

namespace {

// Threads that walk at most, the walk's own included.
constexpr size_t maxWalkers = 4;

// Each helper holds up to about 17 descriptors and each offered subfolder one; a process
// allowed fewer than this many open files walks on one thread, where a deep tree gets by
// with two (see FolderWalk).
constexpr rlim_t descriptorsForHelpers = 256;

// Records a helper hands over at a time.
constexpr size_t recordsPerBatch = 256;

// One entry met in a subtree, or a subfolder of it that another helper took.
struct WalkRecord {
    std::optional<ResourceValues> entry;
    SharedSubtree *subtree = nullptr;
};

} // namespace

// A subfolder offered to the helpers. Whoever takes it first walks it: the thread that
// offered it, in place, when it gets there before a helper does.
struct SharedSubtree {
    enum class State { Offered, Reclaimed, Taken };

    explicit SharedSubtree(int fd) : fd(fd) {}

    const int fd; // belongs to the subtree while it is offered
    std::atomic<State> state{State::Offered};

    std::mutex mutex; // guards what follows
    std::condition_variable changed;
    std::vector<WalkRecord> records; // written by the helper, not replayed yet
    bool finished = false;
    std::exception_ptr error;

    bool claim(State by)
    {
        State offered = State::Offered;
        return state.compare_exchange_strong(offered, by);
    }
};

// Collects a helper's records and hands them over in batches.
class ParallelFolderWalk::Recorder {
public:
    explicit Recorder(SharedSubtree &subtree) : m_subtree(subtree) { m_batch.reserve(recordsPerBatch); }

    void add(WalkRecord record)
    {
        m_batch.push_back(std::move(record));
        if (m_batch.size() == recordsPerBatch)
            handOver(false, nullptr);
    }

    void finish(std::exception_ptr error) { handOver(true, std::move(error)); }

private:
    void handOver(bool finished, std::exception_ptr error)
    {
        {
            const std::lock_guard lock(m_subtree.mutex);
            if (m_subtree.records.empty())
                m_subtree.records.swap(m_batch); // the usual case: the replay keeps up
            else
                std::move(m_batch.begin(), m_batch.end(), std::back_inserter(m_subtree.records));
            m_subtree.finished = finished;
            m_subtree.error = std::move(error);
        }
        m_batch.clear();
        m_batch.reserve(recordsPerBatch);
        m_subtree.changed.notify_one();
    }

    SharedSubtree &m_subtree;
    std::vector<WalkRecord> m_batch;
};

// The walk's side of sharing, for its own thread (no recorder) or for a helper.
class ParallelFolderWalk::Exchange : public SubtreeExchange {
public:
    Exchange(ParallelFolderWalk &walk, Recorder *recorder) : m_walk(walk), m_recorder(recorder) {}

    bool wantsSubtree() const override
    {
        return m_walk.m_waiting < m_walk.helperCount() && !m_walk.m_stopped;
    }

    SharedSubtree *share(int fd) override { return m_walk.offer(fd); }

    int reclaim(SharedSubtree *subtree) override
    {
        if (!subtree->claim(SharedSubtree::State::Reclaimed))
            return -1;
        --m_walk.m_waiting;
        return subtree->fd;
    }

    bool reached(SharedSubtree *subtree) override
    {
        if (!m_recorder)
            return m_walk.replay(*subtree);
        m_recorder->add(WalkRecord{std::nullopt, subtree});
        return !m_walk.m_stopped;
    }

private:
    ParallelFolderWalk &m_walk;
    Recorder *m_recorder;
};

ParallelFolderWalk::ParallelFolderWalk(const FileManager::WalkVisitor &visitor, const QString &path)
    : m_visitor(visitor), m_path(path)
{
}

// Stops the helpers and waits for them; closes what was offered and never taken.
ParallelFolderWalk::~ParallelFolderWalk()
{
    m_stopped = true;
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_offered.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
    for (const std::unique_ptr<SharedSubtree> &subtree : m_subtrees) {
        if (subtree->state == SharedSubtree::State::Offered)
            ::close(subtree->fd);
    }
}

bool ParallelFolderWalk::run(int fd)
{
    Exchange exchange(*this, nullptr);
    return FolderWalk(m_visitor, m_path, &exchange, shareAfter).run(fd);
}

bool ParallelFolderWalk::helpersAllowed() const
{
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= descriptorsForHelpers;
}

// Decided by the walk's own thread when it first wants to share, before any helper starts.
size_t ParallelFolderWalk::helperCount()
{
    if (!m_helpers) {
        const size_t cores = std::max(1U, std::thread::hardware_concurrency());
        m_helpers = helpersAllowed() ? std::min(maxWalkers, cores) - 1 : 0;
    }
    return *m_helpers;
}

// Queues the subfolder for the helpers, starting another helper while there are fewer than
// allowed. Without a helper (none could be started) the subfolder waits to be reclaimed.
SharedSubtree *ParallelFolderWalk::offer(int fd)
{
    SharedSubtree *subtree = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        subtree = m_subtrees.emplace_back(std::make_unique<SharedSubtree>(fd)).get();
        m_queue.push_back(subtree);
        ++m_waiting;
        if (m_threads.size() < helperCount()) {
            try {
                m_threads.emplace_back([this] { help(); });
            } catch (const std::system_error &) {
            }
        }
    }
    m_offered.notify_one();
    return subtree;
}

void ParallelFolderWalk::help()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_offered.wait(lock, [this] { return m_finishing || !m_queue.empty(); });
            if (m_finishing)
                return;
        }
        if (SharedSubtree *subtree = takeOffered())
            record(*subtree);
    }
}

// The oldest offered subtree, taken; null when none is left.
SharedSubtree *ParallelFolderWalk::takeOffered()
{
    const std::lock_guard lock(m_mutex);
    while (!m_queue.empty()) {
        SharedSubtree *subtree = m_queue.front();
        m_queue.pop_front();
        if (subtree->claim(SharedSubtree::State::Taken)) {
            --m_waiting;
            return subtree;
        }
    }
    return nullptr;
}

// Walks the subtree into records; ends early once the walk stopped.
void ParallelFolderWalk::record(SharedSubtree &subtree)
{
    Recorder recorder(subtree);
    Exchange exchange(*this, &recorder);
    const FileManager::WalkVisitor visitor = [&](const std::optional<ResourceValues> &entry) {
        if (m_stopped)
            return false;
        recorder.add(WalkRecord{entry, nullptr});
        return true;
    };
    std::exception_ptr error;
    try {
        FolderWalk(visitor, m_path, &exchange).run(subtree.fd);
    } catch (...) {
        error = std::current_exception();
    }
    recorder.finish(std::move(error));
}

// Hands the subtree's records to the visitor as the helper writes them, and rethrows the
// error it ended with; false once the visitor ended the walk.
bool ParallelFolderWalk::replay(SharedSubtree &subtree)
{
    std::vector<WalkRecord> batch;
    for (;;) {
        awaitRecords(subtree);
        bool finished = false;
        std::exception_ptr error;
        {
            const std::lock_guard lock(subtree.mutex);
            batch.swap(subtree.records);
            finished = subtree.finished;
            error = subtree.error;
        }
        for (const WalkRecord &record : batch) {
            if (record.subtree ? !replay(*record.subtree) : !m_visitor(record.entry))
                return false;
        }
        batch.clear();
        if (finished) {
            if (error)
                std::rethrow_exception(error);
            return true;
        }
    }
}

// Waits until the subtree has records to replay or is finished; walks the subtrees offered
// meanwhile into records, as a helper would, so that the walk's own thread works too.
void ParallelFolderWalk::awaitRecords(SharedSubtree &subtree)
{
    const auto ready = [&] { return subtree.finished || !subtree.records.empty(); };
    for (;;) {
        {
            const std::lock_guard lock(subtree.mutex);
            if (ready())
                return;
        }
        SharedSubtree *offered = takeOffered();
        if (!offered)
            break;
        record(*offered);
    }
    std::unique_lock lock(subtree.mutex);
    subtree.changed.wait(lock, ready);
}
