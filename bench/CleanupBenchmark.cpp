// Moves N small items to the Trash through the cleanup service with the workspace
// recycle provider (one list request), and compares the run with the floor: one plain
// rename per item into a folder of the same file system.
//
// Also counts the system calls per item of one cleanup run with `strace -c -f` when strace
// is installed: a run that makes the items and moves them, less one that only makes them.
//
// Usage: bench_cleanup [items=2000] [runs=7]
//        bench_cleanup make|clean ITEMS  make ITEMS items (and move them): what strace counts
// HOME points at a temporary folder, so the real Trash is never touched.

#include "BenchMeasure.h"

#include "cleanup/WorkspaceRecycleTrashProvider.h"
#include "cleanup/CleanupService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QStringList makeItems(const QString &root, int count)
{
    const QString folder = root + QStringLiteral("/Library/Caches/com.bench.App");
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/item-%1.dat").arg(i);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write("data") != 4) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        paths.append(path);
    }
    return paths;
}

AppRecord benchApp()
{
    return AppRecord(QStringLiteral("Bench"), QUrl::fromLocalFile(QStringLiteral("/Applications/Bench.app")),
                     QStringLiteral("com.bench.App"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0,
                     std::nullopt, {}, AppSource::unknown, false, false, false);
}

CleanupService benchService()
{
    const auto fileManager = FileManager::defaultManager();
    return CleanupService(fileManager,
                          std::make_shared<WorkspaceRecycleTrashProvider>(Workspace::sharedWorkspace(), fileManager));
}

// Milliseconds of one cleanup run over fresh items.
double cleanupRun(const CleanupService &service, int count)
{
    QDir(QDir::homePath() + QStringLiteral("/.Trash")).removeRecursively();
    QTemporaryDir root(QDir::homePath() + QStringLiteral("/run-XXXXXX"));
    QList<FileCandidate> candidates;
    for (const QString &path : makeItems(root.path(), count))
        candidates.append(FileCandidate(QUrl::fromLocalFile(path), CandidateCategory::caches, Confidence::high,
                                        Evidence(QStringLiteral("Scanner"), QStringLiteral("Bench item."), path),
                                        4096, std::nullopt, false, false));
    QElapsedTimer timer;
    timer.start();
    const CleanupSession session = service.cleanup(benchApp(), candidates);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (session.movedCount() != count) {
        std::fprintf(stderr, "only %lld of %d items moved\n", static_cast<long long>(session.movedCount()), count);
        std::exit(1);
    }
    return elapsed;
}

// Milliseconds of one rename per item into a folder beside them.
double renameRun(int count)
{
    QTemporaryDir root(QDir::homePath() + QStringLiteral("/floor-XXXXXX"));
    const QStringList paths = makeItems(root.path(), count);
    const QString target = root.path() + QStringLiteral("/moved/");
    QDir().mkpath(target);
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        if (std::rename(QFile::encodeName(path).constData(),
                        QFile::encodeName(target + QFileInfo(path).fileName()).constData()) != 0) {
            std::perror("rename");
            std::exit(1);
        }
    }
    return timer.nsecsElapsed() / 1e6;
}

// The system calls per item of a cleanup run, or a note of why there is no count.
QString callsPerItem(int count)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return QStringLiteral("strace is not installed");
    const QString report = QDir::homePath() + QStringLiteral("/strace.txt");
    const QString items = QString::number(count);
    const qint64 clean = countSystemCalls(strace, {QStringLiteral("clean"), items}, report);
    const qint64 make = countSystemCalls(strace, {QStringLiteral("make"), items}, report);
    if (clean < 0 || make < 0)
        return QStringLiteral("strace failed");
    return QStringLiteral("%1  (%2 calls, less %3 of making the items)")
        .arg(double(clean - make) / count, 0, 'f', 2)
        .arg(clean)
        .arg(make);
}

// One run for strace: makes the items, and with `clean` moves them to the Trash.
int singleRun(bool clean, int count)
{
    if (!clean) {
        QTemporaryDir root(QDir::homePath() + QStringLiteral("/run-XXXXXX"));
        makeItems(root.path(), count);
        return 0;
    }
    cleanupRun(benchService(), count);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    if (argc == 3 && (std::strcmp(argv[1], "make") == 0 || std::strcmp(argv[1], "clean") == 0)
        && std::atoi(argv[2]) > 0)
        return singleRun(std::strcmp(argv[1], "clean") == 0, std::atoi(argv[2]));
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    if (count <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_cleanup [items>0] [runs>0] | make|clean ITEMS\n");
        return 2;
    }

    const CleanupService service = benchService();
    const QString loadBefore = loadAverage();
    const PairedTimes times =
        timeInterleaved(runs, [&] { return cleanupRun(service, count); }, [&] { return renameRun(count); });
    const QString loadAfter = loadAverage();
    const std::vector<double> &cleanupTimes = times.first;
    const std::vector<double> &renameTimes = times.second;
    const double cleanupMedian = median(cleanupTimes);
    const double renameMedian = median(renameTimes);
    std::printf("items per run:             %d (%d runs)\n", count, runs);
    std::printf("cleanup, median run:       %.2f ms\n", cleanupMedian);
    std::printf("cleanup, per item:         %.2f us\n", cleanupMedian * 1000 / count);
    std::printf("plain rename, median run:  %.2f ms\n", renameMedian);
    std::printf("plain rename, per item:    %.2f us\n", renameMedian * 1000 / count);
    std::printf("ratio cleanup / rename:    %.2f  (same process, interleaved)\n", cleanupMedian / renameMedian);
    std::printf("before: %s\nafter:  %s\n", qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("system calls per item:     %s\n", qPrintable(callsPerItem(count)));
    return 0;
}
