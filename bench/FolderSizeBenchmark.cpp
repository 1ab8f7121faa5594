// Times FileSystemInspector::allocatedSize (the full walk) on generated trees, warm cache,
// as whole processes, interleaved: against `du -s -B1`; and against a plain 4-thread
// getdents walk (PlainFolderWalk) and the product's walk on one thread, comparing wall
// time, CPU time and peak memory. Counts the system calls per regular file with
// `strace -c -f` when strace is installed.
//
// Then the shapes where sharing a walk cannot pay, against the product's walk on one thread:
// 40,000 packages of one file, chains of 25,000 and 100,000 levels of a file and two empty
// side folders, the walk on one processor, and the walk short of descriptors (its stat
// calls against those of the walk on one thread with all it needs).
//
// Usage: bench_folder_size              generate the trees in a temporary folder and measure
//        bench_folder_size shapes       only the shapes where sharing cannot pay
//        bench_folder_size walk PATH    one walk of PATH, printing its size (what is timed and
//                                       what strace counts)
//        bench_folder_size alone PATH   the same walk on one thread
//        bench_folder_size plain PATH   the plain walk
//        bench_folder_size bounded PATH        the walk with the 40,000-file bound
//        bench_folder_size bounded-alone PATH  the same walk on one thread
//        bench_folder_size one-core MODE PATH  MODE on the first processor the process may use
//        bench_folder_size short MODE PATH     MODE with 13 descriptors free

#include "BenchMeasure.h"
#include "BenchTrees.h"
#include "OneThreadFileManager.h"
#include "PlainFolderWalk.h"
#include "ProcessUsage.h"

#include "platform/FileManager.h"
#include "scanning/FileSystemInspector.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int pairs = 21;

// Descriptors left free by the `short` mode, of a limit that still lets the walk start helpers.
constexpr rlim_t shortLimit = 300;
constexpr rlim_t shortFree = 13;

struct Timing {
    double medianMs = 0;
    qint64 bytes = 0;
};

qint64 walkOnce(const std::shared_ptr<FileManager> &fileManager, const QString &path)
{
    return FileSystemInspector(fileManager).allocatedSize(QUrl::fromLocalFile(path));
}

qint64 boundedWalkOnce(const std::shared_ptr<FileManager> &fileManager, const QString &path)
{
    return FileSystemInspector(fileManager)
        .allocatedSize(QUrl::fromLocalFile(path), SizeCalculationOptions::bounded, [] { return false; });
}

// The first number of a process's output: the bytes it measured.
qint64 bytesOf(const QByteArray &output)
{
    return output.split('\t').value(0).trimmed().toLongLong();
}

std::pair<Timing, Timing> timeBoth(const QString &path)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList walkArguments{QStringLiteral("walk"), path};
    const QStringList duArguments{QStringLiteral("-s"), QStringLiteral("-B1"), path};
    processMs(self, walkArguments); // warm the cache
    processMs(QStringLiteral("du"), duArguments);
    Timing walk, du;
    QByteArray output;
    const PairedTimes times = timeInterleaved(
        pairs,
        [&] {
            const double ms = processMs(self, walkArguments, &output);
            walk.bytes = bytesOf(output);
            return ms;
        },
        [&] {
            const double ms = processMs(QStringLiteral("du"), duArguments, &output);
            du.bytes = bytesOf(output);
            return ms;
        });
    walk.medianMs = median(times.first);
    du.medianMs = median(times.second);
    return {walk, du};
}

// Medians of the runs of one program.
struct Usage {
    std::vector<double> wall, cpu, peak;
    qint64 bytes = 0;

    void add(const ProcessUsage &usage)
    {
        wall.push_back(usage.wallMs);
        cpu.push_back(usage.cpuMs);
        peak.push_back(usage.peakMiB);
        bytes = bytesOf(usage.output);
    }
    void print(const char *name) const
    {
        std::printf("  %-28s median wall %7.1f ms  CPU %7.1f ms  peak %5.1f MiB  %lld bytes\n", name,
                    median(wall), median(cpu), median(peak), qlonglong(bytes));
    }
};

// The product's walk, the plain walk and the product's walk on one thread, `pairs` runs each,
// the order turning round from run to run so that all three see the same load.
void compareWithPlainWalk(const QString &path)
{
    const QString self = QCoreApplication::applicationFilePath();
    const std::array<QString, 3> modes{QStringLiteral("walk"), QStringLiteral("plain"), QStringLiteral("alone")};
    for (const QString &mode : modes)
        ProcessUsage::of(self, {mode, path}); // warm the cache
    std::array<Usage, 3> usages;
    std::printf("  before: %s\n", qPrintable(loadAverage()));
    for (int run = 0; run < pairs; ++run) {
        for (size_t i = 0; i < modes.size(); ++i) {
            const size_t which = (size_t(run) + i) % modes.size();
            usages[which].add(ProcessUsage::of(self, {modes[which], path}));
        }
    }
    std::printf("  after:  %s\n", qPrintable(loadAverage()));
    usages[0].print("walk process (product)");
    usages[1].print("plain 4-thread walk process");
    usages[2].print("product's walk on one thread");
    std::printf("  product / plain walk: wall %.2f  CPU %.2f  peak memory %.2f\n",
                median(usages[0].wall) / median(usages[1].wall), median(usages[0].cpu) / median(usages[1].cpu),
                median(usages[0].peak) / median(usages[1].peak));
    std::printf("  product / one thread: wall %.2f  CPU %.2f  peak memory %.2f\n",
                median(usages[0].wall) / median(usages[2].wall), median(usages[0].cpu) / median(usages[2].cpu),
                median(usages[0].peak) / median(usages[2].peak));
}

// The product's walk against the walk on one thread, `runs` runs each, interleaved, the order
// turning round from run to run; with `prefix` (one-core, short) before both modes.
void compareWithOneThread(const char *title, const QString &path, int runs, const QString &prefix = {})
{
    const QString self = QCoreApplication::applicationFilePath();
    const auto arguments = [&](const char *mode) {
        QStringList words{QString::fromLatin1(mode), path};
        if (!prefix.isEmpty())
            words.prepend(prefix);
        return words;
    };
    const std::array<QStringList, 2> modes{arguments("walk"), arguments("alone")};
    for (const QStringList &mode : modes)
        ProcessUsage::of(self, mode); // warm the cache
    std::array<Usage, 2> usages;
    std::printf("  %s, %d runs each\n    before: %s\n", title, runs, qPrintable(loadAverage()));
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < modes.size(); ++i) {
            const size_t which = (size_t(run) + i) % modes.size();
            usages[which].add(ProcessUsage::of(self, modes[which]));
        }
    }
    std::printf("    after:  %s\n", qPrintable(loadAverage()));
    usages[0].print("  walk process (product)");
    usages[1].print("  product's walk on one thread");
    std::printf("    product / one thread: wall %.2f  CPU %.2f  peak memory %.2f\n",
                median(usages[0].wall) / median(usages[1].wall), median(usages[0].cpu) / median(usages[1].cpu),
                median(usages[0].peak) / median(usages[1].peak));
}

// The stat calls of the walk short of descriptors against those of the walk on one thread
// with all it needs.
void compareStatCalls(const QString &path, const QString &strace, const QString &reportFile)
{
    if (strace.isEmpty()) {
        std::printf("  stat calls short of descriptors: strace is not installed\n");
        return;
    }
    const QStringList stats{QStringLiteral("newfstatat"), QStringLiteral("fstatat64"), QStringLiteral("statx"),
                            QStringLiteral("fstat"),      QStringLiteral("lstat"),     QStringLiteral("stat")};
    const qint64 normal = countSystemCalls(strace, {QStringLiteral("alone"), path}, reportFile, stats);
    const qint64 shortWalk = countSystemCalls(strace, {QStringLiteral("short"), QStringLiteral("walk"), path},
                                              reportFile, stats);
    if (normal <= 0 || shortWalk < 0) {
        std::printf("  stat calls short of descriptors: strace failed\n");
        return;
    }
    std::printf("  stat calls, %lld descriptors free: %lld against %lld on one thread with all it needs: %.2f\n",
                qlonglong(shortFree), qlonglong(shortWalk), qlonglong(normal), double(shortWalk) / double(normal));
}

// The shapes where sharing the walk cannot pay, generated below `base`.
void measureWorstShapes(const QString &base, const QString &strace)
{
    const QString packages = base + QStringLiteral("/Packages");
    const TreeCounts packageCounts = generatePackagesTree(packages, 40'000);
    std::printf("40,000 packages of one file: %lld regular files in %lld folders\n",
                qlonglong(packageCounts.regularFiles), qlonglong(packageCounts.folders));
    compareWithOneThread("all processors", packages, 5);
    compareWithOneThread("one processor", packages, 5, QStringLiteral("one-core"));
    compareWithOneThread("13 descriptors free", packages, 5, QStringLiteral("short"));
    compareStatCalls(packages, strace, base + QStringLiteral("/strace.txt"));

    struct Chain {
        int depth;
        bool sidesFirst;
        int runs;
    };
    for (const Chain &wanted : {Chain{25'000, true, 5}, Chain{25'000, false, 5}, Chain{100'000, false, 3}}) {
        const QString path = base + QStringLiteral("/chain-%1").arg(wanted.depth);
        const SideChain chain = generateSideChain(path, wanted.depth, wanted.sidesFirst);
        std::printf("chain of %d levels, a file and two empty folders listed %s the next level in each: "
                    "%lld regular files in %lld folders\n",
                    wanted.depth, chain.sidesFirst ? "before" : "after", qlonglong(chain.counts.regularFiles),
                    qlonglong(chain.counts.folders));
        compareWithOneThread("all processors", path, wanted.runs);
        if (wanted.depth < 100'000)
            compareWithOneThread("13 descriptors free", path, wanted.runs, QStringLiteral("short"));
        removeSideChain(path, chain);
    }
}

// Runs the rest of the process on the first processor it may use.
bool pinToOneProcessor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            return ::sched_setaffinity(0, sizeof set, &set) == 0;
        }
    }
    return false;
}

// Leaves `shortFree` descriptors free below a limit of `shortLimit`.
bool shortOfDescriptors()
{
    const struct rlimit limit {shortLimit, shortLimit};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    while (::dup(STDERR_FILENO) >= 0) {
    }
    for (rlim_t i = 0; i < shortFree; ++i)
        ::close(int(shortLimit - 1 - i));
    return true;
}

void report(const char *title, const QString &path, const TreeCounts &counts, const QString &strace,
            const QString &emptyFolder)
{
    std::printf("%s: %lld regular files in %lld folders (plus hidden entries and links)\n", title,
                qlonglong(counts.regularFiles), qlonglong(counts.folders));
    std::printf("  before: %s\n", qPrintable(loadAverage()));
    const auto [walk, du] = timeBoth(path);
    std::printf("  after:  %s\n", qPrintable(loadAverage()));
    std::printf("  walk process (allocatedSize, full)  median %8.1f ms of %d  %lld bytes\n", walk.medianMs,
                pairs, qlonglong(walk.bytes));
    std::printf("  du -s -B1 process                   median %8.1f ms of %d  %lld bytes\n", du.medianMs,
                pairs, qlonglong(du.bytes));
    std::printf("  walk / du (whole processes, interleaved)  %.2f\n", walk.medianMs / du.medianMs);
    compareWithPlainWalk(path);
    if (strace.isEmpty()) {
        std::printf("  system calls: strace is not installed\n");
        return;
    }
    const QString reportFile = emptyFolder + QStringLiteral("/../strace.txt");
    const qint64 calls = countSystemCalls(strace, {QStringLiteral("walk"), path}, reportFile);
    const qint64 startup = countSystemCalls(strace, {QStringLiteral("walk"), emptyFolder}, reportFile);
    if (calls < 0 || startup < 0) {
        std::printf("  system calls: strace failed\n");
        return;
    }
    std::printf("  system calls per regular file  %.3f  (%lld calls, less %lld of a walk of an empty "
                "folder: %.3f)\n",
                double(calls) / double(counts.regularFiles), qlonglong(calls), qlonglong(startup),
                double(calls - startup) / double(counts.regularFiles));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("one-core")) {
        if (!pinToOneProcessor())
            return 1;
        arguments.removeAt(1);
    }
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("short")) {
        if (!shortOfDescriptors())
            return 1;
        arguments.removeAt(1);
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("walk")) {
        std::printf("%lld\n", qlonglong(walkOnce(FileManager::defaultManager(), arguments.at(2))));
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("alone")) {
        std::printf("%lld\n", qlonglong(walkOnce(std::make_shared<OneThreadFileManager>(), arguments.at(2))));
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("bounded")) {
        std::printf("%lld\n", qlonglong(boundedWalkOnce(FileManager::defaultManager(), arguments.at(2))));
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("bounded-alone")) {
        std::printf("%lld\n", qlonglong(boundedWalkOnce(std::make_shared<OneThreadFileManager>(), arguments.at(2))));
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("plain")) {
        std::printf("%lld\n", qlonglong(plainFolderSize(arguments.at(2))));
        return 0;
    }
    const bool onlyShapes = arguments.size() == 2 && arguments.at(1) == QLatin1String("shapes");
    if (arguments.size() != 1 && !onlyShapes) {
        std::fprintf(stderr, "usage: bench_folder_size [shapes | [one-core] [short] "
                             "walk|alone|plain|bounded|bounded-alone PATH]\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (onlyShapes) {
        measureWorstShapes(dir.path(), strace);
        return 0;
    }
    std::printf("generating trees in %s ...\n", qPrintable(dir.path()));
    std::fflush(stdout);
    const TreeCounts library = generateLibraryTree(dir.filePath(QStringLiteral("Library")));
    const TreeCounts bundle = generateBundleTree(dir.filePath(QStringLiteral("Big.app")));
    const QString emptyFolder = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(emptyFolder);

    report("library tree", dir.filePath(QStringLiteral("Library")), library, strace, emptyFolder);
    report("bundle", dir.filePath(QStringLiteral("Big.app")), bundle, strace, emptyFolder);
    std::printf("library tree, 13 descriptors free:\n");
    compareStatCalls(dir.filePath(QStringLiteral("Library")), strace, emptyFolder + QStringLiteral("/../strace.txt"));
    measureWorstShapes(dir.path(), strace);
    return 0;
}
