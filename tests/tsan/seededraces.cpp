// Races that the ThreadSanitizer check must report, one per case: two threads writing one
// plain member, and two threads appending to one list. The threads never overlap in time
// (a relaxed flag hands over, which orders nothing for the race detector), so every run is
// reported alike and the list is never corrupted.
// Usage: tsan_seededraces member|list

#include <QList>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Runs `first`, then `second` on another thread, with no ordering a race detector can see.
template <typename First, typename Second>
void runUnordered(First first, Second second)
{
    std::atomic<bool> firstDone = false;
    std::thread firstThread([&] {
        first();
        firstDone.store(true, std::memory_order_relaxed);
    });
    std::thread secondThread([&] {
        while (!firstDone.load(std::memory_order_relaxed))
            std::this_thread::yield();
        second();
    });
    firstThread.join();
    secondThread.join();
}

struct Counter {
    int value = 0;
};

void plainMember()
{
    Counter counter;
    runUnordered([&] { counter.value = 1; }, [&] { counter.value = 2; });
}

void sharedList()
{
    QList<int> list;
    const auto appendSome = [&] {
        for (int item = 0; item < 100; ++item)
            list.append(item);
    };
    runUnordered(appendSome, appendSome);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "member") == 0) {
        plainMember();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        sharedList();
        return 0;
    }
    std::fprintf(stderr, "usage: tsan_seededraces member|list\n");
    return 2;
}
