// Times FileSystemInspector::allocatedSize (the full walk) on generated trees, warm cache,
// as whole processes, interleaved: against `du -s -B1`; and against a plain 4-thread
// getdents walk (PlainFolderWalk) and the product's walk on one thread, comparing wall
// time, CPU time and peak memory. Counts the system calls per regular file with
// `strace -c -f` when strace is installed.
//
// Usage: bench_folder_size              generate the trees in a temporary folder and measure
//        bench_folder_size walk PATH    one walk of PATH, printing its size (what is timed and
//                                       what strace counts)
//        bench_folder_size alone PATH   the same walk on one thread
//        bench_folder_size plain PATH   the plain walk
//        bench_folder_size bounded PATH        the walk with the 40,000-file bound
//        bench_folder_size bounded-alone PATH  the same walk on one thread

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

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int pairs = 21;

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
    std::printf("  product / one thread: peak memory %.2f\n", median(usages[0].peak) / median(usages[2].peak));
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
    const QStringList arguments = app.arguments();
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
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: bench_folder_size [walk|alone|plain|bounded|bounded-alone PATH]\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("generating trees in %s ...\n", qPrintable(dir.path()));
    std::fflush(stdout);
    const TreeCounts library = generateLibraryTree(dir.filePath(QStringLiteral("Library")));
    const TreeCounts bundle = generateBundleTree(dir.filePath(QStringLiteral("Big.app")));
    const QString emptyFolder = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(emptyFolder);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));

    report("library tree", dir.filePath(QStringLiteral("Library")), library, strace, emptyFolder);
    report("bundle", dir.filePath(QStringLiteral("Big.app")), bundle, strace, emptyFolder);
    return 0;
}
