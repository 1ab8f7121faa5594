#include "platform/ParallelFolderWalk.h"

#include "platform/FileTally.h"
#include "platform/FolderWalk.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

// Threads that walk at most, the calling one included.
constexpr size_t maxWalkers = 4;

// The most credit the walk keeps: what it may lose on hand-overs that do not pay before it
// stops sharing.
constexpr qint64 creditCap = qint64(ParallelFolderWalk::entriesToPay * ParallelFolderWalk::unpaidHandOvers);

// What an offer costs, in entries, that the walk which made it took back itself.
constexpr qint64 untakenOfferCost = 8;

// Each walking thread holds up to about 18 descriptors and each offered subfolder one; a
// process allowed fewer than this many open files walks on one thread, where a deep tree
// gets by with two (see FolderWalk).
constexpr rlim_t descriptorsForHelpers = 256;

// The processors the process may run on: its affinity, which taskset or a container may
// narrow to fewer than the machine has.
size_t usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return size_t(std::max(1, CPU_COUNT(&set)));
    return std::max(1U, std::thread::hardware_concurrency());
}

} // namespace

// A subfolder offered to the other threads. Whoever takes it first walks it: the thread that
// offered it, in place, when it gets there before another thread does.
struct SharedSubtree {
    enum class State { Offered, Reclaimed, Taken };

    // What the subtree adds up to, in the walk's order: the totals of its entries up to a
    // subfolder that another thread took, then that subfolder, and so on.
    struct Part {
        SubtreeTotals totals;
        std::shared_ptr<SharedSubtree> then; // null for the last part
    };

    SharedSubtree(int fd, std::weak_ptr<SharedSubtree> within) : fd(fd), within(std::move(within)) {}
    ~SharedSubtree();
    SharedSubtree(const SharedSubtree &) = delete;
    SharedSubtree &operator=(const SharedSubtree &) = delete;

    int fd; // open until the subtree is counted or a walk in place took it over
    std::atomic<State> state{State::Offered};
    const std::weak_ptr<SharedSubtree> within; // the subtree whose walk offered it
    bool putBack = false; // ever given back to be walked again; under the walk's mutex

    // Written by the thread that took it; read once `finished` is set.
    std::vector<Part> parts;
    std::atomic<bool> finished{false}; // set under the walk's mutex, after the parts

    bool claim(State by)
    {
        State offered = State::Offered;
        return state.compare_exchange_strong(offered, by);
    }
};

// Lets go of the subtrees within one by one rather than by recursion: they may nest as deep
// as the folders. A finished one is read by nobody else any more; an unfinished one goes
// with the thread that counts it.
SharedSubtree::~SharedSubtree()
{
    if (fd >= 0)
        ::close(fd);
    std::vector<std::shared_ptr<SharedSubtree>> within;
    const auto collect = [&](std::vector<Part> &from) {
        for (Part &part : from) {
            if (part.then)
                within.push_back(std::move(part.then));
        }
    };
    collect(parts);
    while (!within.empty()) {
        const std::shared_ptr<SharedSubtree> subtree = std::move(within.back());
        within.pop_back();
        if (subtree->finished)
            collect(subtree->parts);
    }
}

namespace {

// Hands the tally the totals of the counted subtrees in the walk's order, as far as they are
// counted, and lets go of each subtree once it is handed in.
class TotalsInOrder {
public:
    explicit TotalsInOrder(SharedSubtree &root) : m_stack{{&root, 0}} {}

    // False when the tally was cancelled.
    bool feed(FileTally &tally)
    {
        while (!m_stack.empty()) {
            auto [subtree, index] = m_stack.back();
            if (!subtree->finished)
                return true;
            if (index == subtree->parts.size()) {
                m_stack.pop_back();
                if (!m_stack.empty())
                    m_stack.back().first->parts[m_stack.back().second - 1].then.reset();
                continue;
            }
            ++m_stack.back().second;
            const SharedSubtree::Part &part = subtree->parts[index];
            if (!tally.add(part.totals))
                return false;
            if (part.then)
                m_stack.emplace_back(part.then.get(), 0);
        }
        return true;
    }

private:
    std::vector<std::pair<SharedSubtree *, size_t>> m_stack; // each subtree and its next part
};

} // namespace

// Counts subtrees into their parts, sharing what they hold while the queue runs short.
class ParallelFolderWalk::Counter : public SubtreeExchange {
public:
    Counter(ParallelFolderWalk &walk, size_t shareAfter, FolderWalk::Shortage shortage)
        : m_walk(walk), m_visitor([this](const WalkVisitor::Entry &entry) { return count(entry); }),
          m_folderWalk(m_visitor, walk.m_path, this, shareAfter, shortage)
    {
    }

    // A subtree whose count cannot be finished here is put back, and the walk goes on alone.
    void walk(const std::shared_ptr<SharedSubtree> &subtree)
    {
        m_subtree = subtree;
        subtree->parts.emplace_back();
        bool counted = false;
        const int fd = ::dup(subtree->fd); // the subtree's own stays, to walk it again
        if (fd >= 0) {
            try {
                counted = m_folderWalk.run(fd) || m_walk.m_stopped;
            } catch (...) {
                // Out of descriptors, or a folder moved away.
            }
        }
        m_subtree.reset();
        m_walk.finish(subtree, counted);
    }

    bool wantsSubtree() const override { return m_walk.wantsSubtree(); }
    std::shared_ptr<SharedSubtree> share(int fd) override { return m_walk.offer(fd, m_subtree); }
    int reclaim(SharedSubtree &subtree) override { return m_walk.reclaim(subtree); }

    // Another thread counts it: it goes in as a part of its own.
    bool reached(const std::shared_ptr<SharedSubtree> &subtree) override
    {
        if (m_walk.m_stopped)
            return false;
        m_subtree->parts.back().then = subtree;
        m_subtree->parts.emplace_back();
        return true;
    }

private:
    bool count(const WalkVisitor::Entry &entry)
    {
        if (m_walk.m_stopped.load(std::memory_order_relaxed))
            return false;
        m_walk.m_tally->count(entry, m_subtree->parts.back().totals);
        return true;
    }

    ParallelFolderWalk &m_walk;
    const WalkVisitor m_visitor;
    FolderWalk m_folderWalk;
    std::shared_ptr<SharedSubtree> m_subtree; // being counted
};

ParallelFolderWalk::ParallelFolderWalk(const WalkVisitor &visitor, const QString &path)
    : m_visitor(visitor), m_tally(visitor.tally()), m_path(path)
{
}

// Stops the helpers and waits for them; what was offered and never taken closes with the queue.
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
}

bool ParallelFolderWalk::run(int fd)
{
    // A bounded walk reads at most the bound's files, which one thread does quickly; shared,
    // a subtree that holds more than the bound would be counted again by each thread above it.
    if (!m_tally || m_tally->maxFileCount() || helperCount() == 0)
        return FolderWalk(m_visitor, m_path).run(fd);

    const auto root = std::make_shared<SharedSubtree>(fd, std::weak_ptr<SharedSubtree>());
    root->state = SharedSubtree::State::Taken;
    m_root = root.get();
    m_counting = 1;
    TotalsInOrder totals(*root);
    // Short of descriptors, the calling thread gives back those of its shallow folders, as
    // the walk on one thread does, rather than the work it did.
    Counter(*this, shareAfter, FolderWalk::Shortage::Release).walk(root);
    Counter counter(*this, 0, FolderWalk::Shortage::Throw);
    while (totals.feed(*m_tally)) {
        const std::shared_ptr<SharedSubtree> subtree = nextSubtree(true);
        if (!subtree)
            return totals.feed(*m_tally);
        if (!m_alone) {
            counter.walk(subtree);
            continue;
        }
        // Every other thread is idle: the walk on one thread, which gives back descriptors of
        // its own, and throws when it still cannot go on.
        SubtreeTotals &into = subtree->parts.emplace_back().totals;
        const WalkVisitor counting([&](const WalkVisitor::Entry &entry) {
            m_tally->count(entry, into);
            return true;
        });
        const int own = std::exchange(subtree->fd, -1);
        FolderWalk(counting, m_path).run(own);
        finish(subtree, true);
    }
    m_stopped = true;
    return false;
}

bool ParallelFolderWalk::helpersAllowed() const
{
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= descriptorsForHelpers;
}

// Decided by the calling thread when the walk starts, before any helper does.
size_t ParallelFolderWalk::helperCount()
{
    if (!m_helpers) {
        m_helpers = helpersAllowed() ? std::min(maxWalkers, usableProcessors()) - 1 : 0;
    }
    return *m_helpers;
}

// One subfolder offered for each thread, so that none waits when it finishes the one it has,
// while the subtrees handed over pay for their hand-overs.
bool ParallelFolderWalk::wantsSubtree()
{
    return m_waiting <= helperCount() && m_credit.load(std::memory_order_relaxed) > 0 && !m_stopped && !m_alone;
}

// Queues the subfolder, starting another helper while there are fewer than allowed. Each
// hand-over is paid for in advance from the credit.
std::shared_ptr<SharedSubtree> ParallelFolderWalk::offer(int fd, const std::shared_ptr<SharedSubtree> &within)
{
    auto subtree = std::make_shared<SharedSubtree>(fd, within);
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(subtree);
        ++m_waiting;
        m_credit -= qint64(entriesToPay);
        if (m_threads.size() < helperCount()) {
            try {
                m_threads.emplace_back([this] { help(); });
            } catch (const std::system_error &) {
            }
        }
    }
    m_offered.notify_one();
    m_changed.notify_one();
    return subtree;
}

// An offer that nobody took cost a wake-up and no more: most of its price comes back.
int ParallelFolderWalk::reclaim(SharedSubtree &subtree)
{
    if (!subtree.claim(SharedSubtree::State::Reclaimed))
        return -1;
    --m_waiting;
    addCredit(qint64(entriesToPay) - untakenOfferCost);
    return std::exchange(subtree.fd, -1);
}

// Up to the cap; from any thread.
void ParallelFolderWalk::addCredit(qint64 entries)
{
    qint64 credit = m_credit.load(std::memory_order_relaxed);
    while (!m_credit.compare_exchange_weak(credit, std::min(credit + entries, creditCap), std::memory_order_relaxed)) {
    }
}

void ParallelFolderWalk::help()
{
    Counter counter(*this, 0, FolderWalk::Shortage::Throw);
    while (const std::shared_ptr<SharedSubtree> subtree = nextSubtree(false))
        counter.walk(subtree);
}

// The oldest offered subtree, taken. The calling thread gets null once every subtree is
// counted, and waits until the others are idle when it goes on alone; a helper gets null
// when the walk ends.
std::shared_ptr<SharedSubtree> ParallelFolderWalk::nextSubtree(bool calling)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (calling) {
            m_changed.wait(lock, [this] { return m_counting == 0 || (!m_alone && !m_queue.empty()); });
            if (m_queue.empty())
                return nullptr;
        } else {
            m_offered.wait(lock, [this] { return m_finishing || (!m_alone && !m_queue.empty()); });
            if (m_finishing)
                return nullptr;
        }
        std::shared_ptr<SharedSubtree> subtree = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_alone && superseded(*subtree)) {
            if (subtree->claim(SharedSubtree::State::Reclaimed))
                --m_waiting;
            continue;
        }
        if (subtree->claim(SharedSubtree::State::Taken)) {
            --m_waiting;
            ++m_counting;
            return subtree;
        }
    }
}

// Whether what the subtree counts has no place any more: a subtree it lies in is walked
// again from its start, or was counted and handed in without it. Under the mutex.
bool ParallelFolderWalk::superseded(const SharedSubtree &subtree) const
{
    std::shared_ptr<SharedSubtree> holding; // keeps `at` alive
    const SharedSubtree *at = &subtree;
    while (at != m_root) {
        std::shared_ptr<SharedSubtree> within = at->within.lock();
        if (!within || within->putBack)
            return true;
        holding = std::move(within);
        at = holding.get();
    }
    return false;
}

// A counted subtree adds the entries it held to the credit (up to its cap). One that was not
// counted goes back to the queue, to be walked from its start by the calling thread alone.
void ParallelFolderWalk::finish(const std::shared_ptr<SharedSubtree> &subtree, bool counted)
{
    {
        const std::lock_guard lock(m_mutex);
        if (counted) {
            if (subtree->fd >= 0)
                ::close(std::exchange(subtree->fd, -1));
            subtree->finished = true;
            if (subtree.get() != m_root) {
                qint64 entries = 0;
                for (const SharedSubtree::Part &part : subtree->parts)
                    entries += part.totals.entries;
                addCredit(entries);
            }
        } else {
            subtree->parts.clear();
            ::lseek(subtree->fd, 0, SEEK_SET);
            subtree->state = SharedSubtree::State::Offered;
            subtree->putBack = true;
            m_queue.push_front(subtree);
            ++m_waiting;
            m_alone = true;
        }
        --m_counting;
    }
    m_changed.notify_one();
}
