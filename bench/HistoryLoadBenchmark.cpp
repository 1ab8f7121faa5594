// Times HistoryStore::load of a generated history of about 55.8 MB (sessions of 200 items
// each), warm cache, against reading and parsing the same file with QJsonDocument in the same
// process, interleaved: the parse is the floor of any decoding through Qt's JSON.
//
// Usage: bench_history_load [MB]   (default 55.8)

#include "BenchMeasure.h"
#include "LargeHistory.h"

#include "platform/FileManager.h"
#include "store/HistoryStore.h"
#include "store/JsonCoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Number of interleaved load and parse pairs, so each median below is taken over seven samples of
// each side.
constexpr int pairs = 7;

double elapsedMs(const QElapsedTimer &timer)
{
    // nsecsElapsed counts nanoseconds, so dividing by 1e6 gives milliseconds with sub-millisecond
    // precision; for example, 1234567 ns becomes 1.234567 ms.
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double megabytes = argc > 1 ? QByteArray(argv[1]).toDouble() : 55.8;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_history_load [MB]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cleanup-history.json"));
    // Megabytes are decimal: the default 55.8 asks the generator for 55800000 bytes.
    const QByteArray document = largeHistoryDocument(qsizetype(megabytes * 1e6));
    QFile file(path);
    // A partial write would time a smaller history than the one reported, so it ends the run.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size()) {
        std::fprintf(stderr, "bench_history_load: cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();

    const std::shared_ptr<FileManager> fileManager = FileManager::defaultManager();
    // Lines the store reports go to stderr, which keeps stdout for the figures.
    const HistoryStore store(fileManager, path, &QDateTime::currentDateTimeUtc, [](const QString &line) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
    });
    // Set by the load closure and left at 0 if no session is ever loaded, which the check after
    // timing catches.
    qsizetype sessions = 0;
    const QString loadBefore = loadAverage();
    const PairedTimes times = timeInterleaved(
        pairs,
        [&] {
            QElapsedTimer timer;
            timer.start();
            sessions = store.load().size();
            return elapsedMs(timer);
        },
        [&] {
            QElapsedTimer timer;
            timer.start();
            const QJsonValue parsed = JsonCoding::parse(fileManager->contentsOfFile(path));
            // Anything other than an array aborts the process, so the floor never stands for a
            // failed parse.
            if (!parsed.isArray())
                std::abort();
            return elapsedMs(timer);
        });
    const QString loadAfter = loadAverage();
    if (sessions == 0) {
        std::fprintf(stderr, "bench_history_load: the history did not load\n");
        return 1;
    }

    // The rates use the generated document's real size rather than the requested one.
    const double size = double(document.size()) / 1e6;
    const double loadMs = median(times.first);
    const double parseMs = median(times.second);
    std::printf("history of %.1f MB, %lld sessions of 200 items\n", size, qlonglong(sessions));
    std::printf("  before: %s\n  after:  %s\n", qPrintable(loadBefore), qPrintable(loadAfter));
    // The rate is size / ms * 1000; for example, 55.8 MB in 620 ms gives 90.0 MB/s.
    std::printf("  HistoryStore::load        median %8.1f ms of %d, %6.1f MB/s\n", loadMs, pairs,
                size / loadMs * 1000);
    std::printf("  read + QJsonDocument parse median %8.1f ms of %d, %6.1f MB/s\n", parseMs, pairs,
                size / parseMs * 1000);
    // A ratio above 1 means load costs more than the read-and-parse floor.
    std::printf("  load / parse (same process, interleaved)  %.2f\n", loadMs / parseMs);
    return 0;
}
