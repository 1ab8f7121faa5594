// A cleanup run recorded into a generated history of about 52 MB (sessions of 200 items):
// the longest stall of the main thread from "Remove" until the History tab lists the new
// session (a 1 ms timer's longest gap, as a hand-over would wait), when the screen changes,
// when the session lands in the history, and the peak resident memory meanwhile. Three runs
// in a row into the same history, then three "Refresh Inventory" commands, measured until
// their work is done; each figure is printed per run and as the median.
//
// Usage: bench_history_record [MB]   (default 52)

#include "BenchMeasure.h"
#include "BundleBuilder.h"
#include "LargeHistory.h"
#include "ViewBench.h"

#include "controller/KorvaneViewModel.h"
#include "platform/FileManager.h"
#include "store/HistoryStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int runs = 3;
const QString targetIdentifier = QStringLiteral("com.bench.target");

// Starts a new peak of the resident set (VmHWM) at the current size.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        qFatal("the peak memory cannot be reset");
}

// A "Vm…" line of /proc/self/status, in MiB.
double statusMiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("no /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    qFatal("no %s in /proc/self/status", key.constData());
    return 0;
}

void processEventsUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct RunFigures {
    double stallMs = 0;
    double screenMs = -1;
    double historyMs = -1;
    double peakMiB = 0;
};

// Scans the target, selects its leftovers (not the bundle) and removes them, measuring
// until the history lists the new session.
RunFigures recordOneRun(KorvaneViewModel &model, const QString &home, int run)
{
    TreeBuilder(home + QStringLiteral("/Library"))
        .file(QStringLiteral("Caches/%1/run-%2.db").arg(targetIdentifier).arg(run), QByteArray(8192, 'x'));
    const auto target = std::find_if(model.apps().begin(), model.apps().end(), [](const AppRecord &app) {
        return app.bundleIdentifier() == targetIdentifier;
    });
    if (target == model.apps().end())
        qFatal("the target is not listed");
    model.scan(*target);
    processEventsUntil([&] { return !model.isScanning(); });
    QSet<QString> leftovers;
    for (const FileCandidate &candidate : model.scanResult()->candidates()) {
        if (candidate.category() != CandidateCategory::appBundle && !candidate.isBlocked())
            leftovers.insert(candidate.id());
    }
    if (leftovers.isEmpty())
        qFatal("the target has no leftovers");
    model.setSelectedCandidateIDs(leftovers);

    const qsizetype sessionsBefore = model.history().size();
    RunFigures figures;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer pulse;
    pulse.setInterval(1);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 tick = clock.nsecsElapsed();
        figures.stallMs = std::max(figures.stallMs, double(tick - lastTick) / 1e6);
        lastTick = tick;
    });
    QEventLoop loop;
    const QMetaObject::Connection screen = QObject::connect(&model, &KorvaneViewModel::modeChanged, [&] {
        if (figures.screenMs < 0)
            figures.screenMs = double(clock.nsecsElapsed()) / 1e6;
    });
    const QMetaObject::Connection history = QObject::connect(&model, &KorvaneViewModel::historyChanged, [&] {
        if (model.history().size() > sessionsBefore) {
            figures.historyMs = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);

    resetPeakMemory();
    pulse.start();
    clock.start();
    model.moveSelectedToTrash();
    loop.exec();
    // The last gap, up to the landing, counts too.
    figures.stallMs = std::max(figures.stallMs, figures.historyMs - double(lastTick) / 1e6);
    figures.peakMiB = statusMiB("VmHWM");
    QObject::disconnect(screen);
    QObject::disconnect(history);
    if (figures.historyMs < 0)
        qFatal("the session did not reach the history");
    processEventsUntil([&] { return !model.isBusy(); });
    model.showDropMode();
    return figures;
}

// "Refresh Inventory": the longest stall of the main thread until the history is read again
// and the inventory listed and measured.
double refreshStallMs(KorvaneViewModel &model)
{
    QElapsedTimer clock;
    qint64 lastTick = 0;
    double stallMs = 0;
    QTimer pulse;
    pulse.setInterval(1);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 tick = clock.nsecsElapsed();
        stallMs = std::max(stallMs, double(tick - lastTick) / 1e6);
        lastTick = tick;
    });
    pulse.start();
    clock.start();
    model.reload();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!model.isBusy() && QThreadPool::globalInstance()->waitForDone(0))
            break;
    }
    QCoreApplication::processEvents();
    return std::max(stallMs, double(clock.nsecsElapsed() - lastTick) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    const QString home = root.path() + QStringLiteral("/home");
    const QString applications = root.path() + QStringLiteral("/Applications");
    qputenv("HOME", QFile::encodeName(home));
    QGuiApplication app(argc, argv);
    const double megabytes = argc > 1 ? QByteArray(argv[1]).toDouble() : 52;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_history_record [MB]\n");
        return 2;
    }

    BundleBuilder(TreeBuilder(applications), QStringLiteral("Target.app"))
        .name(QStringLiteral("Target"))
        .identifier(targetIdentifier)
        .executable(QStringLiteral("Target"))
        .build();
    const std::shared_ptr<FileManager> files = FileManager::defaultManager();
    const QString historyPath = HistoryStore(files).filePath();
    files->createDirectory(QFileInfo(historyPath).path(), true);
    files->writeFileAtomically(historyPath, largeHistoryDocument(qsizetype(megabytes * 1e6)));
    const double fileMB = double(QFileInfo(historyPath).size()) / 1e6;

    std::unique_ptr<KorvaneViewModel> model = makeBenchController(home, applications);
    model->startUp();
    processEventsUntil([&] { return !model->isInventoryLoading(); });
    const qsizetype sessions = model->history().size();

    const QString loadBefore = loadAverage();
    std::vector<double> stalls, screens, histories, peaks;
    std::printf("history of %.1f MB, %lld sessions of 200 items; resident before the runs %.0f MiB\n", fileMB,
                qlonglong(sessions), statusMiB("VmRSS"));
    for (int run = 0; run < runs; ++run) {
        const RunFigures figures = recordOneRun(*model, home, run);
        std::printf("  run %d: longest main-thread stall %7.1f ms, screen after %7.1f ms, "
                    "history after %7.1f ms, peak %6.0f MiB\n",
                    run + 1, figures.stallMs, figures.screenMs, figures.historyMs, figures.peakMiB);
        stalls.push_back(figures.stallMs);
        screens.push_back(figures.screenMs);
        histories.push_back(figures.historyMs);
        peaks.push_back(figures.peakMiB);
    }
    std::vector<double> refreshes;
    for (int run = 0; run < runs; ++run) {
        refreshes.push_back(refreshStallMs(*model));
        std::printf("  Refresh Inventory %d: longest main-thread stall %7.1f ms\n", run + 1, refreshes.back());
    }
    std::printf("  before: %s\n  after:  %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    std::printf("  median of %d: longest main-thread stall %.1f ms, screen after %.1f ms, history after %.1f ms, "
                "peak %.0f MiB\n",
                runs, median(stalls), median(screens), median(histories), median(peaks));
    std::printf("  median of %d: Refresh Inventory, longest main-thread stall %.1f ms\n", runs, median(refreshes));
    return 0;
}
