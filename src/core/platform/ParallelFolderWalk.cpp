#include "platform/ParallelFolderWalk.h"

#include "platform/FileTally.h"
#include "platform/FolderWalk.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

// Threads that walk at most, the walk's own included.
constexpr size_t maxWalkers = 4;

// Each helper holds up to about 17 descriptors and each offered subfolder one; a process
// allowed fewer than this many open files walks on one thread, where a deep tree gets by
// with two (see FolderWalk).
constexpr rlim_t descriptorsForHelpers = 256;

} // namespace

// A subfolder offered to the helpers. Whoever takes it first walks it: the thread that
// offered it, in place, when it gets there before a helper does.
struct SharedSubtree {
    enum class State { Offered, Reclaimed, Taken };

    // What the subtree adds up to, in the walk's order: the totals of its entries up to a
    // subfolder that another thread took, then that subfolder, and so on.
    struct Part {
        SubtreeTotals totals;
        std::shared_ptr<SharedSubtree> then; // null for the last part
    };

    explicit SharedSubtree(int fd) : fd(fd) {}
    ~SharedSubtree();
    SharedSubtree(const SharedSubtree &) = delete;
    SharedSubtree &operator=(const SharedSubtree &) = delete;

    const int fd; // belongs to the subtree while it is offered
    std::atomic<State> state{State::Offered};

    // Written by the thread that took it; read once `finished` is set.
    std::vector<Part> parts;
    bool givenBack = false; // the parts are to be left, and the subtree walked again
    std::atomic<bool> finished{false}; // set under the walk's mutex, after all of the above

    bool claim(State by)
    {
        State offered = State::Offered;
        return state.compare_exchange_strong(offered, by);
    }
};

// Closes the descriptor of a subtree nobody took, and lets go of the subtrees within it one
// by one rather than by recursion: they may nest as deep as the folders. A finished one is
// read by nobody else any more; an unfinished one goes with the thread that counts it.
SharedSubtree::~SharedSubtree()
{
    if (state == State::Offered)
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

// Counts subtrees into their parts, on a helper or on the walk's own thread while it waits.
// A subtree whose count cannot be finished here is given back.
class ParallelFolderWalk::Counter : public SubtreeExchange {
public:
    explicit Counter(ParallelFolderWalk &walk)
        : m_walk(walk), m_visitor([this](const WalkVisitor::Entry &entry) { return count(entry); }),
          m_folderWalk(m_visitor, walk.m_path, this, 0, FolderWalk::Shortage::Throw)
    {
    }

    void walk(SharedSubtree &subtree)
    {
        m_subtree = &subtree;
        bool givenBack = true;
        try {
            subtree.parts.emplace_back();
            givenBack = !m_folderWalk.run(subtree.fd) && m_walk.m_short;
        } catch (...) {
            // Out of descriptors, or a folder moved away: left to the walk's own thread.
        }
        m_walk.finish(subtree, givenBack);
    }

    bool wantsSubtree() const override { return m_walk.wantsSubtree(); }
    std::shared_ptr<SharedSubtree> share(int fd) override { return m_walk.offer(fd); }
    int reclaim(SharedSubtree &subtree) override { return m_walk.reclaim(subtree); }
    void shortOfDescriptors() override {} // its walk throws instead

    // Another thread counts it: it goes in as a part of its own.
    Reached reached(const std::shared_ptr<SharedSubtree> &subtree) override
    {
        if (m_walk.m_stopped)
            return Reached::End;
        m_subtree->parts.back().then = subtree;
        m_subtree->parts.emplace_back();
        return Reached::Counted;
    }

private:
    bool count(const WalkVisitor::Entry &entry)
    {
        if (m_walk.m_stopped.load(std::memory_order_relaxed) || m_walk.m_short.load(std::memory_order_relaxed))
            return false;
        m_walk.m_tally->count(entry, m_subtree->parts.back().totals);
        return true;
    }

    ParallelFolderWalk &m_walk;
    const WalkVisitor m_visitor;
    FolderWalk m_folderWalk;
    SharedSubtree *m_subtree = nullptr; // being counted
};

// The walk's own side of sharing: the totals of what the helpers took go into the tally, in
// the walk's order.
class ParallelFolderWalk::OwnExchange : public SubtreeExchange {
public:
    explicit OwnExchange(ParallelFolderWalk &walk) : m_walk(walk) {}

    // The walk this exchange serves.
    void serve(FolderWalk &walk) { m_ownWalk = &walk; }

    bool wantsSubtree() const override { return m_walk.wantsSubtree(); }
    std::shared_ptr<SharedSubtree> share(int fd) override { return m_walk.offer(fd); }
    int reclaim(SharedSubtree &subtree) override { return m_walk.reclaim(subtree); }
    void shortOfDescriptors() override { m_walk.freeDescriptors(); }

    Reached reached(const std::shared_ptr<SharedSubtree> &subtree) override
    {
        if (!settle(*subtree))
            return Reached::WalkAgain;
        // The parts in the walk's order, the subtrees within them where they come.
        std::vector<std::pair<SharedSubtree *, size_t>> stack{{subtree.get(), 0}};
        while (!stack.empty()) {
            SharedSubtree *current = stack.back().first;
            const size_t index = stack.back().second++;
            if (index == current->parts.size()) {
                stack.pop_back();
                continue;
            }
            const SharedSubtree::Part &part = current->parts[index];
            if (!m_walk.m_tally->add(part.totals))
                return Reached::End;
            if (part.then)
                stack.emplace_back(part.then.get(), 0);
        }
        return Reached::Counted;
    }

private:
    // Waits until the subtree and those within it are counted; false when one of them was
    // given back.
    bool settle(SharedSubtree &subtree)
    {
        std::vector<SharedSubtree *> pending{&subtree};
        while (!pending.empty()) {
            SharedSubtree *current = pending.back();
            pending.pop_back();
            awaitFinished(*current);
            if (current->givenBack)
                return false;
            for (const SharedSubtree::Part &part : current->parts) {
                if (part.then)
                    pending.push_back(part.then.get());
            }
        }
        return true;
    }

    // Counts the subtrees offered meanwhile, as a helper would, so that this thread works too;
    // when none is offered, it offers itself one more of its own walk's.
    void awaitFinished(SharedSubtree &subtree)
    {
        for (;;) {
            bool idle = false;
            {
                const std::lock_guard lock(m_walk.m_mutex);
                if (subtree.finished)
                    return;
                idle = m_walk.m_queue.empty();
            }
            if (idle && (m_walk.m_short || !m_ownWalk->shareOneMore())) {
                std::unique_lock lock(m_walk.m_mutex);
                m_walk.m_changed.wait(lock, [&] { return subtree.finished || !m_walk.m_queue.empty(); });
                if (subtree.finished)
                    return;
            }
            if (const std::shared_ptr<SharedSubtree> offered = m_walk.takeOffered()) {
                if (!m_walk.m_ownCounter)
                    m_walk.m_ownCounter = std::make_unique<Counter>(m_walk);
                m_walk.m_ownCounter->walk(*offered);
            }
        }
    }

    ParallelFolderWalk &m_walk;
    FolderWalk *m_ownWalk = nullptr;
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
    if (!m_tally || m_tally->maxFileCount())
        return FolderWalk(m_visitor, m_path).run(fd);
    OwnExchange exchange(*this);
    FolderWalk walk(m_visitor, m_path, &exchange, shareAfter);
    exchange.serve(walk);
    return walk.run(fd);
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

bool ParallelFolderWalk::wantsSubtree()
{
    return m_waiting < helperCount() && !m_stopped && !m_short;
}

// Queues the subfolder for the helpers, starting another helper while there are fewer than
// allowed. Without a helper (none could be started) the subfolder waits to be reclaimed.
std::shared_ptr<SharedSubtree> ParallelFolderWalk::offer(int fd)
{
    auto subtree = std::make_shared<SharedSubtree>(fd);
    {
        const std::lock_guard lock(m_mutex);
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
    m_changed.notify_one();
    return subtree;
}

int ParallelFolderWalk::reclaim(SharedSubtree &subtree)
{
    if (!subtree.claim(SharedSubtree::State::Reclaimed))
        return -1;
    --m_waiting;
    return subtree.fd;
}

void ParallelFolderWalk::help()
{
    Counter counter(*this);
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_offered.wait(lock, [this] { return m_finishing || !m_queue.empty(); });
            if (m_finishing)
                return;
        }
        if (const std::shared_ptr<SharedSubtree> subtree = takeOffered())
            counter.walk(*subtree);
    }
}

// The oldest offered subtree, taken; null when none is left.
std::shared_ptr<SharedSubtree> ParallelFolderWalk::takeOffered()
{
    const std::lock_guard lock(m_mutex);
    while (!m_queue.empty()) {
        std::shared_ptr<SharedSubtree> subtree = std::move(m_queue.front());
        m_queue.pop_front();
        if (subtree->claim(SharedSubtree::State::Taken)) {
            --m_waiting;
            ++m_counting;
            return subtree;
        }
    }
    return nullptr;
}

void ParallelFolderWalk::finish(SharedSubtree &subtree, bool givenBack)
{
    {
        const std::lock_guard lock(m_mutex);
        subtree.givenBack = givenBack;
        subtree.finished = true;
        --m_counting;
    }
    m_changed.notify_one();
}

// The walk's own thread ran out of descriptors: no more sharing, and the other threads give
// back what they count and what waits to be counted, closing every descriptor they hold.
void ParallelFolderWalk::freeDescriptors()
{
    m_short = true;
    std::unique_lock lock(m_mutex);
    for (const std::shared_ptr<SharedSubtree> &subtree : m_queue) {
        if (subtree->claim(SharedSubtree::State::Taken)) {
            --m_waiting;
            ::close(subtree->fd);
            subtree->givenBack = true;
            subtree->finished = true;
        }
    }
    m_queue.clear();
    m_changed.wait(lock, [this] { return m_counting == 0; });
}
