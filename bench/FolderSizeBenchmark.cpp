// Times FileSystemInspector::allocatedSize (the full walk) against `du -s -B1` on the same
// generated trees, warm cache: both as whole processes (this program's "walk" mode against
// du), interleaved, and counts the system calls per regular file with `strace -c -f` when
// strace is installed.
//
// Usage: bench_folder_size            generate the trees in a temporary folder and measure
//        bench_folder_size walk PATH  one walk of PATH, printing its size (what is timed and
//                                     what strace counts)

#include "BenchMeasure.h"
#include "BenchTrees.h"

#include "platform/FileManager.h"
#include "scanning/FileSystemInspector.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int pairs = 21;

struct Timing {
    double medianMs = 0;
    qint64 bytes = 0;
};

qint64 walkOnce(const QString &path)
{
    static const FileSystemInspector inspector(FileManager::defaultManager());
    return inspector.allocatedSize(QUrl::fromLocalFile(path));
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
