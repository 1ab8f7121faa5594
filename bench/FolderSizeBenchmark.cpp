// Times FileSystemInspector::allocatedSize (the full walk) against `du -s -B1` on the same
// generated trees, warm cache, in one run, and counts the system calls per regular file
// with `strace -c -f` when strace is installed.
//
// Usage: bench_folder_size            generate the trees in a temporary folder and measure
//        bench_folder_size walk PATH  one walk of PATH, printing its size (what strace counts)

#include "BenchMeasure.h"
#include "BenchTrees.h"

#include "platform/FileManager.h"
#include "scanning/FileSystemInspector.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int rounds = 15;

struct Timing {
    double medianMs = 0;
    qint64 bytes = 0;
};

qint64 walkOnce(const QString &path)
{
    static const FileSystemInspector inspector(FileManager::defaultManager());
    return inspector.allocatedSize(QUrl::fromLocalFile(path));
}

qint64 duOnce(const QString &path)
{
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), path});
    if (!du.waitForFinished(-1) || du.exitCode() != 0) {
        std::fprintf(stderr, "du failed on %s\n", qPrintable(path));
        std::exit(1);
    }
    return du.readAllStandardOutput().split('\t').value(0).toLongLong();
}

// Alternates the two so that both see the same load on the machine.
std::pair<Timing, Timing> timeBoth(const QString &path)
{
    walkOnce(path); // warm the cache
    duOnce(path);
    std::vector<double> walks, dus;
    Timing walk, du;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        walk.bytes = walkOnce(path);
        walks.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        du.bytes = duOnce(path);
        dus.push_back(timer.nsecsElapsed() / 1e6);
    }
    walk.medianMs = median(walks);
    du.medianMs = median(dus);
    return {walk, du};
}

void report(const char *title, const QString &path, const TreeCounts &counts, const QString &strace,
            const QString &emptyFolder)
{
    std::printf("%s: %lld regular files in %lld folders (plus hidden entries and links)\n", title,
                qlonglong(counts.regularFiles), qlonglong(counts.folders));
    const auto [walk, du] = timeBoth(path);
    std::printf("  walk (allocatedSize, full)  median %8.1f ms of %d  %lld bytes\n", walk.medianMs, rounds,
                qlonglong(walk.bytes));
    std::printf("  du -s -B1                   median %8.1f ms of %d  %lld bytes\n", du.medianMs, rounds,
                qlonglong(du.bytes));
    std::printf("  walk / du                   %.2f\n", walk.medianMs / du.medianMs);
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
        std::printf("%lld\n", qlonglong(walkOnce(arguments.at(2))));
        return 0;
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: bench_folder_size [walk PATH]\n");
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
