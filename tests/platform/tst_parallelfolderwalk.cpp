#include "KorvaneTestMain.h"
#include "OneThreadFileManager.h"
#include "TreeBuilder.h"
#include "platform/CancellationError.h"
#include "platform/FileTally.h"
#include "platform/ParallelFolderWalk.h"
#include "scanning/FileSystemInspector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One visited entry: -1 when unreadable, else its type bits, then its three sizes (-1 absent).
using Visit = std::array<qint64, 4>;

Visit visitOf(const std::optional<ResourceValues> &entry)
{
    if (!entry)
        return {-1, -1, -1, -1};
    const qint64 type = int(entry->isDirectory) | int(entry->isRegularFile) << 1 | int(entry->isSymbolicLink) << 2;
    return {type, entry->totalAllocatedSize.value_or(-1), entry->allocatedSize.value_or(-1),
            entry->fileSize.value_or(-1)};
}

int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return 0;
}

// The processor numbers the process may run on.
std::vector<int> usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        qFatal("cannot read the processor affinity");
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            processors.push_back(cpu);
    }
    return processors;
}

// Everything the walk handed on, and the most threads the process had meanwhile.
struct Walked {
    std::vector<Visit> visits;
    int mostThreads = 0;
};

Walked walked(const FileManager &fileManager, const QString &path)
{
    Walked result;
    fileManager.walkDirectory(path, [&](const std::optional<ResourceValues> &entry) {
        if (result.visits.size() % 100 == 0)
            result.mostThreads = std::max(result.mostThreads, threadCount());
        result.visits.push_back(visitOf(entry));
        return true;
    });
    return result;
}

// One measure: its size (-1 when it was cancelled), its cancellation polls and the most
// threads the process had while it polled.
struct Measure {
    qint64 size = 0;
    int polls = 0;
    int mostThreads = 0;

    bool operator==(const Measure &other) const { return size == other.size && polls == other.polls; }
};

// A measure whose predicate answers true at poll `cancelAt` (never when 0) and, when asked
// to, counts the process's threads at each poll.
Measure measured(const std::shared_ptr<FileManager> &fileManager, const QString &path,
                 const SizeCalculationOptions &options, int cancelAt = 0, bool countThreads = true)
{
    Measure measure;
    const auto isCancelled = [&] {
        if (countThreads)
            measure.mostThreads = std::max(measure.mostThreads, threadCount());
        return ++measure.polls == cancelAt;
    };
    try {
        measure.size = FileSystemInspector(fileManager).allocatedSize(QUrl::fromLocalFile(path), options, isCancelled);
    } catch (const CancellationError &) {
        measure.size = -1;
    }
    return measure;
}

// What differs between the walk on one thread, the reference, and the shared one over
// `root`; empty when nothing does. `files` is how many regular files the walk must meet.
QString differences(const QString &root, qint64 files)
{
    const auto single = std::make_shared<OneThreadFileManager>();
    const auto shared = FileManager::defaultManager();
    const int threadsBefore = threadCount();
    const Walked reference = walked(*single, root);
    const Walked entries = walked(*shared, root);
    const qint64 met = std::count_if(reference.visits.begin(), reference.visits.end(),
                                     [](const Visit &visit) { return visit[0] == 2; });
    if (met != files)
        return QStringLiteral("the walk met %1 regular files, not %2").arg(met).arg(files);
    if (entries.visits != reference.visits)
        return QStringLiteral("%1 entries visited on one thread, %2 shared, or in another order")
            .arg(reference.visits.size())
            .arg(entries.visits.size());
    if (reference.mostThreads != threadsBefore || entries.mostThreads != threadsBefore)
        return QStringLiteral("a walk for each entry started threads");
    for (const SizeCalculationOptions &options :
         {SizeCalculationOptions::full, SizeCalculationOptions::bounded}) {
        const Measure oneThread = measured(single, root, options);
        const Measure helped = measured(shared, root, options);
        if (!(helped == oneThread))
            return QStringLiteral("measured %1 bytes with %2 polls on one thread, %3 with %4 shared")
                .arg(oneThread.size)
                .arg(oneThread.polls)
                .arg(helped.size)
                .arg(helped.polls);
        // Only a walk without a bound shares.
        if (options.maxFileCount && helped.mostThreads != threadsBefore)
            return QStringLiteral("a bounded walk started threads");
        if (!options.maxFileCount && usableProcessors().size() > 1 && helped.mostThreads <= threadsBefore)
            return QStringLiteral("no helper took part");
        // Cancelled halfway through: at the same poll.
        const Measure cancelledAlone = measured(single, root, options, oneThread.polls / 2);
        const Measure cancelledHelped = measured(shared, root, options, oneThread.polls / 2);
        if (cancelledAlone.size != -1 || !(cancelledHelped == cancelledAlone))
            return QStringLiteral("cancelled at poll %1 of %2: %3 polls shared")
                .arg(oneThread.polls / 2)
                .arg(oneThread.polls)
                .arg(cancelledHelped.polls);
    }
    return {};
}

// `folders` folders of `perFolder` files each, in nested groups of ten, written with plain
// calls; every seventh file holds data. Returns the number of files.
qint64 writeFiles(const QString &root, int folders, int perFolder)
{
    const QByteArray data(5000, 'd');
    for (int folder = 0; folder < folders; ++folder) {
        const QByteArray path = QFile::encodeName(QStringLiteral("%1/group-%2/folder-%3")
                                                      .arg(root)
                                                      .arg(folder / 10)
                                                      .arg(folder));
        ::mkdir(QFile::encodeName(root).constData(), 0755);
        ::mkdir(path.left(path.lastIndexOf('/')).constData(), 0755);
        if (::mkdir(path.constData(), 0755) != 0)
            qFatal("cannot create %s", path.constData());
        for (int file = 0; file < perFolder; ++file) {
            const QByteArray name = path + "/file-" + QByteArray::number(file);
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            const size_t size = file % 7 == 0 ? size_t(file % 5000) : 0;
            if (fd < 0 || ::write(fd, data.constData(), size) != ssize_t(size) || ::close(fd) != 0)
                qFatal("cannot write %s", name.constData());
        }
    }
    return qint64(folders) * perFolder;
}

// Links, hidden entries, a FIFO and a name that is not UTF-8 among the files.
void writeOddEntries(const QString &root)
{
    const TreeBuilder tree(root);
    tree.file("group-0/.hidden", QByteArray(9000, 'h'));
    tree.file("group-1/.hidden-folder/inside", QByteArray(9000, 'h'));
    tree.link("group-0/loop", root);
    tree.link("group-2/folder-20/link-to-folder", tree.path("group-3"));
    tree.link("group-2/folder-21/link-to-file", tree.path("group-3/folder-30/file-7"));
    if (::mkfifo(QFile::encodeName(tree.path("group-4/fifo")).constData(), 0600) != 0)
        qFatal("cannot create a FIFO");
    const QByteArray invalid = QFile::encodeName(tree.path("group-5/folder-50")) + "/Qt\xff";
    const int fd = ::open(invalid.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, "1234", 4) != 4 || ::close(fd) != 0)
        qFatal("cannot write a name that is not UTF-8");
}

// A chain of `depth` folders "d". In every `filesEvery`th level lie `levelFiles` files of 5,000
// bytes, and in each of the first `sideLevels` levels `sides` folders beside "d" with
// `sideFiles` such files each.
struct ChainShape {
    int depth = 0;
    int sideLevels = 0;
    int sides = 1;
    int sideFiles = 20;
    int filesEvery = 100;
    int levelFiles = 1;
    bool numberedSizes = false; // the nth file written holds n bytes, else 5,000
};

// Built and removed one level at a time through descriptors: its paths may be far longer
// than PATH_MAX.
class FolderChain {
public:
    FolderChain(const QString &root, const ChainShape &shape) : m_root(QFile::encodeName(root)), m_shape(shape)
    {
        if (::mkdir(m_root.constData(), 0755) != 0)
            qFatal("cannot create %s", m_root.constData());
        int fd = openFolder(AT_FDCWD, m_root.constData());
        for (int level = 0; level < shape.depth; ++level) {
            for (int s = 0; s < sidesAt(level); ++s) {
                const QByteArray name = sideName(s);
                makeFolder(fd, name);
                const int side = openFolder(fd, name);
                for (int file = 0; file < shape.sideFiles; ++file)
                    write(side, QByteArray::number(file));
                ::close(side);
            }
            for (int file = 0; file < filesAt(level); ++file)
                write(fd, levelFileName(file));
            makeFolder(fd, "d");
            const int below = openFolder(fd, "d");
            ::close(fd);
            fd = below;
        }
        ::close(fd);
        struct stat info {};
        ::stat(m_root.constData(), &info);
        bytes += qint64(info.st_blocks) * 512;
    }

    // From the bottom up, each level through the ".." of the one below it.
    ~FolderChain()
    {
        int fd = openFolder(AT_FDCWD, m_root.constData());
        for (int level = 0; level < m_shape.depth; ++level) {
            const int below = openFolder(fd, "d");
            ::close(fd);
            fd = below;
        }
        for (int level = m_shape.depth - 1; level >= 0; --level) {
            const int above = openFolder(fd, "..");
            ::close(fd);
            fd = above;
            remove(fd, "d", AT_REMOVEDIR);
            for (int file = 0; file < filesAt(level); ++file)
                remove(fd, levelFileName(file), 0);
            for (int s = 0; s < sidesAt(level); ++s) {
                const QByteArray name = sideName(s);
                const int side = openFolder(fd, name);
                for (int file = 0; file < m_shape.sideFiles; ++file)
                    remove(side, QByteArray::number(file), 0);
                ::close(side);
                remove(fd, name, AT_REMOVEDIR);
            }
        }
        ::close(fd);
        remove(AT_FDCWD, m_root, AT_REMOVEDIR);
    }

    qint64 folders() const { return m_shape.depth + qint64(m_shape.sideLevels) * m_shape.sides; }
    qint64 files() const
    {
        const qint64 levelsWithFiles = (m_shape.depth + m_shape.filesEvery - 1) / m_shape.filesEvery;
        return levelsWithFiles * m_shape.levelFiles + qint64(m_shape.sideLevels) * m_shape.sides * m_shape.sideFiles;
    }
    qint64 bytes = 0; // of the files and the chain's own entry

private:
    int sidesAt(int level) const { return level < m_shape.sideLevels ? m_shape.sides : 0; }
    int filesAt(int level) const { return level % m_shape.filesEvery == 0 ? m_shape.levelFiles : 0; }
    static QByteArray sideName(int side) { return "side-" + QByteArray::number(side); }
    static QByteArray levelFileName(int file) { return "f" + QByteArray::number(file); }
    static void makeFolder(int parent, const QByteArray &name)
    {
        if (::mkdirat(parent, name.constData(), 0755) != 0)
            qFatal("cannot create a folder of the chain");
    }
    static int openFolder(int parent, const QByteArray &name)
    {
        const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            qFatal("cannot open a folder of the chain");
        return fd;
    }
    void write(int parent, const QByteArray &name)
    {
        const QByteArray data(m_shape.numberedSizes ? ++m_written : 5000, 'c');
        const int fd = ::openat(parent, name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        struct stat info {};
        if (fd < 0 || ::write(fd, data.constData(), size_t(data.size())) != data.size() || ::fstat(fd, &info) != 0
            || ::close(fd) != 0)
            qFatal("cannot write a file of the chain");
        bytes += qint64(info.st_blocks) * 512;
    }
    static void remove(int parent, const QByteArray &name, int flags)
    {
        if (::unlinkat(parent, name.constData(), flags) != 0)
            qFatal("cannot remove %s from the chain", name.constData());
    }

    QByteArray m_root;
    ChainShape m_shape;
    qint64 m_written = 0;
};

// How many files all the threads of a walk read the size of: the work of a walk, which a
// walk over one thread's share does only once per file.
std::atomic<qint64> filesSized{0};

qint64 sizeCounted(const ResourceValues &file)
{
    ++filesSized;
    return file.allocatedSize.value_or(0);
}

// A tally with `maxFileCount` over `fileManager`'s walk of `root`: what it added, its polls and
// the files sized meanwhile.
struct Tallied {
    qint64 entries = 0, files = 0, bytes = 0, sized = 0;
    int polls = 0;
};

Tallied tallied(const FileManager &fileManager, const QString &root, std::optional<qint64> maxFileCount)
{
    Tallied result;
    const std::function<bool()> isCancelled = [&] {
        ++result.polls;
        return false;
    };
    FileTally tally(maxFileCount, 128, sizeCounted, isCancelled);
    filesSized = 0;
    fileManager.walkDirectory(root, WalkVisitor(tally));
    result.entries = tally.entries();
    result.files = tally.files();
    result.bytes = tally.bytes();
    result.sized = filesSized;
    return result;
}

// A shortage of descriptors that sets in late: the calling thread and one other wait once
// each has sized `atFiles` files, and the last of them to get there takes every descriptor
// left.
struct LateShortage {
    std::thread::id caller;
    qint64 atFiles = 0;
    std::mutex mutex;
    std::condition_variable changed;
    qint64 callerSized = 0, othersSized = 0;
    int arrived = 0;
    bool timedOut = false; // a thread waited in vain
};
LateShortage *lateShortage = nullptr;

qint64 sizeWithLateShortage(const ResourceValues &file)
{
    ++filesSized;
    LateShortage &gate = *lateShortage;
    std::unique_lock lock(gate.mutex);
    qint64 &sized = std::this_thread::get_id() == gate.caller ? gate.callerSized : gate.othersSized;
    if (++sized == gate.atFiles && ++gate.arrived == 2) {
        while (::dup(0) >= 0) {
        }
        gate.changed.notify_all();
    } else if (sized == gate.atFiles) {
        gate.timedOut |= !gate.changed.wait_for(lock, std::chrono::minutes(2), [&] { return gate.arrived == 2; });
    }
    return file.allocatedSize.value_or(0);
}

// The threads that sized the files of a walk, by each file's logical size (file n holds n
// bytes), and the files in the order of the walk on one thread.
std::vector<std::thread::id> *sizers = nullptr;

qint64 sizeByThread(const ResourceValues &file)
{
    (*sizers)[size_t(*file.fileSize)] = std::this_thread::get_id();
    return *file.fileSize;
}

// How many runs of files, in the one-thread walk's order, a walk of `root` sized on one
// thread each: one more than the times the files went over to another thread.
qint64 runsOfFilesOnOneThread(const QString &root)
{
    std::vector<qint64> order;
    OneThreadFileManager().walkDirectory(root, [&](const std::optional<ResourceValues> &entry) {
        if (entry && entry->isRegularFile)
            order.push_back(*entry->fileSize);
        return true;
    });
    std::vector<std::thread::id> threads(order.size() + 1);
    sizers = &threads;
    const std::function<bool()> never = [] { return false; };
    FileTally tally(std::nullopt, 128, sizeByThread, never);
    FileManager::defaultManager()->walkDirectory(root, WalkVisitor(tally));
    sizers = nullptr;
    if (tally.files() != qint64(order.size()))
        return -1;
    qint64 runs = order.empty() ? 0 : 1;
    for (size_t i = 1; i < order.size(); ++i)
        runs += threads[size_t(order[i])] != threads[size_t(order[i - 1])];
    return runs;
}

// `count` folders side by side, folder n holding one file of n bytes.
void writeNumberedFolders(const QString &root, int count)
{
    const TreeBuilder tree(root);
    for (int n = 1; n <= count; ++n)
        tree.file(QStringLiteral("package-%1/file").arg(n), QByteArray(n, 'n'));
}


// Runs `work` on a thread of its own with a stack of `stackSize` bytes.
void onStackOf(size_t stackSize, const std::function<void()> &work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    auto run = [](void *argument) -> void * {
        (*static_cast<const std::function<void()> *>(argument))();
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&work)) != 0)
        qFatal("cannot start a thread");
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace

Q_DECLARE_METATYPE(ChainShape)

class ParallelFolderWalkTest : public QObject {
    Q_OBJECT

private slots:
    void sharedWalkShowsWhatOneThreadShows_data();
    void sharedWalkShowsWhatOneThreadShows();
    void smallFolderStartsNoThread();
    void deepChainOnASmallStack();
    void boundedWalkDoesNoMoreThanOneThread_data();
    void boundedWalkDoesNoMoreThanOneThread();
    void helpersShortOfDescriptorsGiveTheirSubtreesBack();
    void descriptorsShortLateCostAtMostTwiceTheWork();
    void sharingThatCannotPayStops_data();
    void sharingThatCannotPayStops();
    void helpersOnlyOnTheProcessorsTheProcessMayUse();

private:
    QTemporaryDir m_dir;
    int m_trees = 0;
};

void ParallelFolderWalkTest::sharedWalkShowsWhatOneThreadShows_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("perFolder");
    QTest::addColumn<bool>("oddEntries");
    QTest::addColumn<bool>("unreadableFolders");
    QTest::newRow("links, hidden entries, a FIFO, a name not UTF-8") << 60 << 30 << true << false;
    QTest::newRow("unreadable folders") << 60 << 30 << true << true;
    QTest::newRow("39,900 files: under the bound") << 210 << 190 << false << false;
    QTest::newRow("45,000 files: over the bound") << 225 << 200 << false << false;
}

void ParallelFolderWalkTest::sharedWalkShowsWhatOneThreadShows()
{
    QFETCH(int, folders);
    QFETCH(int, perFolder);
    QFETCH(bool, oddEntries);
    QFETCH(bool, unreadableFolders);
    const QString root = m_dir.filePath(QStringLiteral("tree-%1").arg(++m_trees));
    qint64 files = writeFiles(root, folders, perFolder);
    if (oddEntries) {
        writeOddEntries(root);
        ++files; // the name that is not UTF-8
    }
    if (!unreadableFolders) {
        const QString differing = differences(root, files);
        ::unlink((QFile::encodeName(root) + "/group-5/folder-50/Qt\xff").constData());
        QVERIFY2(differing.isEmpty(), qPrintable(differing));
        return;
    }

    // Root ignores file modes, so both walks run in a child without privileges, which meets
    // the refused folders and does not enter them.
    const QStringList refused{"group-0", "group-2/folder-25", "group-5/folder-50"};
    for (const QString &folder : refused)
        QCOMPARE(::chmod(QFile::encodeName(root + '/' + folder).constData(), 0), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    const qint64 readable = files - 10 * perFolder - perFolder - (perFolder + 1);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        const QString differing = differences(root, readable);
        if (!differing.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(differing));
        ::_exit(differing.isEmpty() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    for (const QString &folder : refused)
        ::chmod(QFile::encodeName(root + '/' + folder).constData(), 0755);
    ::unlink((QFile::encodeName(root) + "/group-5/folder-50/Qt\xff").constData());
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void ParallelFolderWalkTest::smallFolderStartsNoThread()
{
    // Many subfolders to share, but fewer entries than sharing waits for.
    const QString root = m_dir.filePath("small");
    const int perFolder = int(ParallelFolderWalk::shareAfter) / 50 - 1;
    writeFiles(root, 49, perFolder);
    const int threadsBefore = threadCount();
    const Walked small = walked(*FileManager::defaultManager(), root);
    QVERIFY(small.visits.size() < ParallelFolderWalk::shareAfter);
    QCOMPARE(small.mostThreads, threadsBefore);
}

void ParallelFolderWalkTest::deepChainOnASmallStack()
{
    // 20,000 levels, the first 60 with a side folder for helpers to take, measured and walked
    // by each walk on a thread with a quarter of the stack that a secondary thread gets by
    // default on macOS.
    const FolderChain chain(m_dir.filePath("chain"), {.depth = 20'000, .sideLevels = 60});
    const QString root = m_dir.filePath("chain");
    const auto single = std::make_shared<OneThreadFileManager>();
    qint64 folders = 0, files = 0;
    Measure alone, helped;
    onStackOf(256 * 1024, [&] {
        single->walkDirectory(root, [&](const std::optional<ResourceValues> &entry) {
            folders += entry->isDirectory;
            files += entry->isRegularFile;
            return true;
        });
        alone = measured(single, root, SizeCalculationOptions::full);
        helped = measured(FileManager::defaultManager(), root, SizeCalculationOptions::full);
    });
    QCOMPARE(folders, chain.folders());
    QCOMPARE(files, chain.files());
    QCOMPARE(alone.size, chain.bytes);
    QCOMPARE(helped.size, chain.bytes);
    QCOMPARE(helped.polls, alone.polls);
}

void ParallelFolderWalkTest::boundedWalkDoesNoMoreThanOneThread_data()
{
    QTest::addColumn<ChainShape>("shape");
    // More files below each of the first levels than the bound: a subfolder handed to another
    // thread always holds the bound.
    QTest::newRow("1,500 levels of 28 files and 2 empty folders")
        << ChainShape{.depth = 1'500, .sideLevels = 1'500, .sides = 2, .sideFiles = 0, .filesEvery = 1, .levelFiles = 28};
    QTest::newRow("40 levels of 4 folders of 300 files")
        << ChainShape{.depth = 40, .sideLevels = 40, .sides = 4, .sideFiles = 300, .filesEvery = 1, .levelFiles = 0};
}

void ParallelFolderWalkTest::boundedWalkDoesNoMoreThanOneThread()
{
    QFETCH(ChainShape, shape);
    const QString root = m_dir.filePath(QStringLiteral("bounded-%1").arg(++m_trees));
    const FolderChain chain(root, shape);
    QVERIFY(chain.files() > *SizeCalculationOptions::bounded.maxFileCount);
    const Tallied alone = tallied(OneThreadFileManager(), root, SizeCalculationOptions::bounded.maxFileCount);
    const Tallied shared = tallied(*FileManager::defaultManager(), root, SizeCalculationOptions::bounded.maxFileCount);
    QCOMPARE(alone.files, *SizeCalculationOptions::bounded.maxFileCount);
    QCOMPARE(alone.sized, alone.files);
    QCOMPARE(shared.sized, alone.sized);
    QCOMPARE(shared.files, alone.files);
    QCOMPARE(shared.bytes, alone.bytes);
    QCOMPARE(shared.entries, alone.entries);
    QCOMPARE(shared.polls, alone.polls);
}

void ParallelFolderWalkTest::helpersShortOfDescriptorsGiveTheirSubtreesBack()
{
    // The undefined-behaviour checker opens a pipe to look at an object's type before a
    // virtual call, and fails the call when the process has no descriptor left, as it has
    // here on purpose.
    if (::dlsym(RTLD_DEFAULT, "__ubsan_handle_dynamic_type_cache_miss"))
        QSKIP("the undefined-behaviour checker needs free descriptors");
    // 1,800 files beside 40 chains of 30 folders with a file in each: more descriptors than are
    // left for the walk and its helpers to hold at once.
    const QString root = m_dir.filePath("short");
    writeFiles(root, 60, 30);
    const TreeBuilder tree(root);
    for (int chain = 0; chain < 40; ++chain) {
        QString path = QStringLiteral("chain-%1").arg(chain);
        for (int level = 0; level < 30; ++level)
            tree.file((path += "/d") + "/f", "f");
    }
    const Tallied expected = tallied(OneThreadFileManager(), root, std::nullopt);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Enough for helpers to start, with all but `spare` descriptors in use.
        const rlim_t limit = 300, spare = 12;
        const struct rlimit lowered {limit, limit};
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            ::_exit(100);
        while (::dup(0) >= 0) {
        }
        for (rlim_t i = 0; i < spare; ++i)
            ::close(int(limit - 1 - i));
        // The same tally, and each file sized at most twice: once by the helper that gave
        // its subtree back, once more by the thread that walks it again.
        const Tallied helped = tallied(*FileManager::defaultManager(), root, std::nullopt);
        const bool same = helped.files == expected.files && helped.bytes == expected.bytes
                          && helped.entries == expected.entries && helped.polls == expected.polls;
        if (!same || helped.sized > 2 * expected.files)
            std::fprintf(stderr, "%lld files of %lld bytes with %d polls, %lld sized; not %lld of %lld with %d\n",
                         qlonglong(helped.files), qlonglong(helped.bytes), helped.polls, qlonglong(helped.sized),
                         qlonglong(expected.files), qlonglong(expected.bytes), expected.polls);
        ::_exit(same && helped.sized <= 2 * expected.files ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void ParallelFolderWalkTest::descriptorsShortLateCostAtMostTwiceTheWork()
{
    if (::dlsym(RTLD_DEFAULT, "__ubsan_handle_dynamic_type_cache_miss"))
        QSKIP("the undefined-behaviour checker needs free descriptors");
    const std::vector<int> processors = usableProcessors();
    if (processors.size() < 2)
        QSKIP("a helper needs a second processor");
    // Two chains of 400 levels of 10 files: on two processors the calling thread walks one
    // and its one helper the other. Both have sized 3,600 files, 40 levels deep at least, when
    // the descriptors run out: the next folder either opens costs one more.
    const QString root = m_dir.filePath("late");
    QVERIFY(QDir().mkpath(root));
    const ChainShape shape{.depth = 400, .filesEvery = 1, .levelFiles = 10};
    const FolderChain first(root + "/chain-0", shape), second(root + "/chain-1", shape);
    const Tallied expected = tallied(OneThreadFileManager(), root, std::nullopt);
    QCOMPARE(expected.files, 8'000);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(processors[0], &set);
        CPU_SET(processors[1], &set);
        const struct rlimit lowered {300, 300};
        if (::sched_setaffinity(0, sizeof set, &set) != 0 || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            ::_exit(100);
        LateShortage gate;
        gate.caller = std::this_thread::get_id();
        gate.atFiles = 3'600;
        lateShortage = &gate;
        int polls = 0;
        const std::function<bool()> isCancelled = [&] {
            ++polls;
            return false;
        };
        FileTally tally(std::nullopt, 128, sizeWithLateShortage, isCancelled);
        filesSized = 0;
        FileManager::defaultManager()->walkDirectory(root, WalkVisitor(tally));
        // What the threads did before the shortage is done again at most once.
        const bool same = tally.files() == expected.files && tally.bytes() == expected.bytes
                          && tally.entries() == expected.entries && polls == expected.polls;
        const bool ok = !gate.timedOut && gate.arrived == 2 && same && filesSized <= 2 * expected.files;
        if (!ok)
            std::fprintf(stderr, "%s; %lld files of %lld bytes with %d polls; %lld sized\n",
                         gate.arrived == 2 ? "both threads met the shortage" : "no helper met the shortage",
                         qlonglong(tally.files()), qlonglong(tally.bytes()), polls, qlonglong(filesSized.load()));
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void ParallelFolderWalkTest::sharingThatCannotPayStops_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<ChainShape>("chain");
    QTest::newRow("3,000 folders of one file") << 3'000 << ChainShape{};
    QTest::newRow("3,000-level chain of a file and two empty folders per level")
        << 0
        << ChainShape{.depth = 3'000, .sideLevels = 3'000, .sides = 2, .sideFiles = 0, .filesEvery = 1,
                      .levelFiles = 1, .numberedSizes = true};
}

void ParallelFolderWalkTest::sharingThatCannotPayStops()
{
    QFETCH(int, folders);
    QFETCH(ChainShape, chain);
    const QString root = m_dir.filePath(QStringLiteral("unpaid-%1").arg(++m_trees));
    std::optional<FolderChain> chainTree;
    if (folders > 0)
        writeNumberedFolders(root, folders);
    else
        chainTree.emplace(root, chain);
    // Each subtree holds a handful of entries: the walk hands over about as many as its
    // credit starts with and no more, each one breaking a run of files in two places at most.
    const qint64 runs = runsOfFilesOnOneThread(root);
    QVERIFY2(runs > 0, "the walk did not size every file");
    QVERIFY2(runs <= 4 * qint64(ParallelFolderWalk::unpaidHandOvers),
             qPrintable(QStringLiteral("%1 runs of files on one thread").arg(runs)));
}

void ParallelFolderWalkTest::helpersOnlyOnTheProcessorsTheProcessMayUse()
{
    const QString root = m_dir.filePath("processors");
    writeFiles(root, 60, 30);
    const std::vector<int> processors = usableProcessors();
    // On one processor the walk starts no thread; on two it starts helpers.
    for (size_t allowed = 1; allowed <= std::min<size_t>(2, processors.size()); ++allowed) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (size_t i = 0; i < allowed; ++i)
                CPU_SET(processors[i], &set);
            if (::sched_setaffinity(0, sizeof set, &set) != 0)
                ::_exit(100);
            const int threadsBefore = threadCount();
            const Measure measure = measured(FileManager::defaultManager(), root, SizeCalculationOptions::full);
            ::_exit((measure.mostThreads > threadsBefore) == (allowed > 1) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QVERIFY2(WEXITSTATUS(status) == 0, qPrintable(QStringLiteral("on %1 processors").arg(allowed)));
    }
}

KORVANE_TEST_MAIN(ParallelFolderWalkTest)
#include "tst_parallelfolderwalk.moc"
