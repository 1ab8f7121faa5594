// Times AppScanner::scan of one application with about 30 leftovers (one of them a
// 40,000-file support folder) in the generated 150,000-file Library tree, against
// `du -s -B1` over the same leftover items, warm cache: both as whole processes (this
// program's "scan" mode against du), interleaved.
//
// Usage: bench_scan            generate the tree in a temporary folder and measure
//        bench_scan scan BASE  one scan of the tree generated in BASE, printing its candidates

#include "BenchMeasure.h"
#include "BenchTrees.h"

#include "platform/FileManager.h"
#include "scanning/AppScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int pairs = 21;

const QString identifier = QStringLiteral("com.bench.target");
// writeLeftovers names the leftover files and folders after each of these three, and scanOnce
// builds the scanned application's record from the same three. The scan process and the generator
// therefore agree on what belongs to the application.
const QString appName = QStringLiteral("Target Bench");
const QString executable = QStringLiteral("TargetBench");

// Ends the run through main, so the temporary folder is removed.
[[noreturn]] void fail(const QString &what)
{
    // The message reaches standard error through the catch in main, which then returns 1.
    throw std::runtime_error(what.toStdString());
}

void writeFile(const QString &path, qsizetype bytes = 2000)
{
    // Creating the parent first lets callers name files at any depth without making their folders
    // themselves.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Both a failed open and a short write stop the run. By default each file is 2000 bytes of the
    // letter b.
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, 'b')) != bytes)
        fail(QStringLiteral("cannot write ") + path);
}

// `files` files spread over folders of at most 200.
void writeFolder(const QString &path, int files)
{
    QDir().mkpath(path);
    // For example, n = 450 goes to part-2/file-450 with 1 + 450 % 3000 = 451 bytes, so the
    // 40,000-file folder spreads over part-0 to part-199 with sizes cycling from 1 to 3000 bytes.
    for (int n = 0; n < files; ++n)
        writeFile(QStringLiteral("%1/part-%2/file-%3").arg(path).arg(n / 200).arg(n), 1 + n % 3000);
}

// What other applications leave in the folders the scan lists besides the generated areas.
void writeNeighbours(const QString &library, const QString &computerLibrary,
                     const QString &receipts)
{
    // Each of the 300 other identifiers gets a preference file and two receipt files. Every third
    // also gets a ByHost file, and every tenth gets an agent, a daemon and a diagnostic report.
    // That makes 1090 files the scan lists but must not match.
    for (int n = 0; n < 300; ++n) {
        const QString other = QStringLiteral("com.vendor.app%1").arg(n);
        writeFile(QStringLiteral("%1/Preferences/%2.plist").arg(library, other));
        if (n % 3 == 0)
            writeFile(
                QStringLiteral("%1/Preferences/ByHost/%2.0A1B2C3D.plist").arg(library, other));
        if (n % 10 == 0) {
            writeFile(QStringLiteral("%1/LaunchAgents/%2.plist").arg(library, other));
            writeFile(QStringLiteral("%1/LaunchDaemons/%2.plist").arg(computerLibrary, other));
            writeFile(QStringLiteral("%1/Logs/DiagnosticReports/App%2_2026-01-01-120000_Mac.ips")
                          .arg(library)
                          .arg(n));
        }
        writeFile(QStringLiteral("%1/%2.bom").arg(receipts, other));
        writeFile(QStringLiteral("%1/%2.plist").arg(receipts, other));
    }
    // These folders get no neighbour files, so they are only made to exist here.
    QDir().mkpath(library + QStringLiteral("/Application Scripts"));
    QDir().mkpath(library + QStringLiteral("/Cookies"));
    QDir().mkpath(computerLibrary + QStringLiteral("/LaunchAgents"));
    QDir().mkpath(computerLibrary + QStringLiteral("/PrivilegedHelperTools"));
}

// The application's leftovers; returns how many items were written.
int writeLeftovers(const QString &library, const QString &computerLibrary, const QString &receipts)
{
    const QString &id = identifier;
    // Ten single files spread over the home Library, the computer's Library and the receipts
    // folder, matched by identifier or by display name.
    const QStringList files{
        library + QStringLiteral("/Preferences/%1.plist").arg(id),
        library + QStringLiteral("/Preferences/%1.plist").arg(appName),
        library + QStringLiteral("/Preferences/ByHost/%1.0A1B2C3D.plist").arg(id),
        library + QStringLiteral("/Cookies/%1.binarycookies").arg(id),
        library + QStringLiteral("/LaunchAgents/%1.agent.plist").arg(id),
        computerLibrary + QStringLiteral("/LaunchAgents/%1.updater.plist").arg(id),
        computerLibrary + QStringLiteral("/LaunchDaemons/%1.helper.plist").arg(id),
        computerLibrary + QStringLiteral("/PrivilegedHelperTools/%1.helper").arg(id),
        receipts + QStringLiteral("/%1.bom").arg(id),
        receipts + QStringLiteral("/%1.plist").arg(id),
    };
    for (const QString &file : files)
        writeFile(file);
    // Five diagnostic reports named after the executable, not the identifier, numbered 1 to 5 in
    // their names.
    for (int n = 0; n < 5; ++n)
        writeFile(library
                  + QStringLiteral("/Logs/DiagnosticReports/%1_2026-01-0%2-120000_Mac.ips")
                        .arg(executable)
                        .arg(n + 1));

    // Fourteen folders, each filled by writeFolder with the given file count. The 40,000-file
    // support folder is most of the leftover weight.
    const QList<std::pair<QString, int>> folders{
        {QStringLiteral("Application Support/%1").arg(id), 40'000},
        {QStringLiteral("Caches/%1").arg(id), 300},
        {QStringLiteral("Containers/%1").arg(id), 2'000},
        {QStringLiteral("Application Scripts/%1").arg(id), 5},
        {QStringLiteral("Saved Application State/%1.savedState").arg(id), 3},
        {QStringLiteral("HTTPStorages/%1").arg(id), 20},
        {QStringLiteral("WebKit/%1").arg(id), 200},
        {QStringLiteral("Logs/%1").arg(id), 50},
        {QStringLiteral("Group Containers/ABCDE12345.%1").arg(id), 500},
        {QStringLiteral("Application Support/%1").arg(appName), 100},
        {QStringLiteral("Application Support/%1 Sync").arg(appName), 50},
        {QStringLiteral("Caches/%1").arg(appName), 100},
        {QStringLiteral("Caches/%1").arg(executable), 40},
        {QStringLiteral("Logs/%1").arg(appName), 10},
    };
    for (const auto &[folder, count] : folders)
        writeFolder(library + QLatin1Char('/') + folder, count);
    // With these lists this is 10 + 5 + 14 = 29 items, the "about 30" that run prints as written.
    return int(files.size()) + 5 + int(folders.size());
}

// The sum of the sizes a du output lists.
qint64 duTotal(const QByteArray &output)
{
    qint64 total = 0;
    // Each du line is the byte count, a tab and the path, so only the first field is read. The
    // empty line after the final newline parses as 0 and adds nothing, as does any line that does
    // not start with a number.
    for (const QByteArray &line : output.split('\n'))
        total += line.split('\t').value(0).toLongLong();
    return total;
}

// The scan's own byte total, printed first by scanOnce and compared with du's total.
qint64 totalOf(const ScanResult &result)
{
    qint64 total = 0;
    for (const FileCandidate &candidate : result.candidates())
        total += candidate.sizeBytes();
    return total;
}

// Both the generating run and the child scan process derive every path from the same base this
// way, so they look at the same folders. The home Library and the computer's Library are separate
// folders under the base.
struct Layout {
    QString home;
    QString library;
    QString computerLibrary;
    QString receipts;
    QString bundle;

    explicit Layout(const QString &base)
        : home(base + QStringLiteral("/home")),
          library(home + QStringLiteral("/Library")),
          computerLibrary(base + QStringLiteral("/Library")),
          receipts(base + QStringLiteral("/receipts")),
          bundle(base + QStringLiteral("/Applications/%1.app").arg(appName))
    {
    }
};

// One scan of the tree generated in `base`, printing each candidate's path.
int scanOnce(const QString &base)
{
    const Layout layout(base);
    // Each root gets a trailing slash so it is passed as a folder URL.
    const AppScanner scanner(FileManager::defaultManager(),
                             QUrl::fromLocalFile(layout.home + QLatin1Char('/')),
                             QUrl::fromLocalFile(layout.computerLibrary + QLatin1Char('/')),
                             QUrl::fromLocalFile(layout.receipts + QLatin1Char('/')));
    const AppRecord app(appName, QUrl::fromLocalFile(layout.bundle), identifier, executable, std::nullopt,
                        std::nullopt, std::nullopt, 0, std::nullopt, {}, AppSource::directDownload,
                        false, false, false);
    // The callback answers false every time it is asked.
    const ScanResult result = scanner.scan(ScanRequest(app, true), [] { return false; });
    // The output format run depends on: the total bytes on the first line, then one candidate path
    // per line.
    std::printf("%lld\n", qlonglong(totalOf(result)));
    for (const FileCandidate &candidate : result.candidates())
        std::printf("%s\n", QFile::encodeName(candidate.url().toLocalFile()).constData());
    return 0;
}

int run()
{
    // The folder and everything generated in it are removed when this object goes out of scope,
    // including when fail throws through here.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const Layout layout(dir.path());
    std::printf("generating the Library tree in %s ...\n", qPrintable(dir.path()));
    // Flushing makes the message appear before the long generation when standard output is a pipe.
    std::fflush(stdout);
    QDir().mkpath(layout.home);
    const TreeCounts counts = generateLibraryTree(layout.library);
    writeNeighbours(layout.library, layout.computerLibrary, layout.receipts);
    const int written = writeLeftovers(layout.library, layout.computerLibrary, layout.receipts);
    // A hundred files in the bundle so the scanned application's bundle exists on disk.
    writeFolder(layout.bundle + QStringLiteral("/Contents"), 100);

    const QString self = QCoreApplication::applicationFilePath();
    const QStringList scanArguments{QStringLiteral("scan"), dir.path()};
    QByteArray output;
    // This untimed run also yields the candidate paths that du is given.
    processMs(self, scanArguments, &output); // also warms the cache
    // Trimming drops the final newline, so no empty path reaches du. The first line is then taken
    // as the scan's byte total.
    QList<QByteArray> lines = output.trimmed().split('\n');
    const qint64 scanBytes = lines.takeFirst().toLongLong();
    QStringList duArguments{QStringLiteral("-s"), QStringLiteral("-B1")};
    for (const QByteArray &line : lines)
        duArguments.append(QFile::decodeName(line));
    // Also untimed: it gives du's byte total and warms the cache for du's items too.
    processMs(QStringLiteral("du"), duArguments, &output);
    const qint64 duBytes = duTotal(output);

    // The load average is read before and after the timed runs so a busy machine shows in the
    // report.
    const QString loadBefore = loadAverage();
    // Each of the 21 pairs runs the scan process and du over the same items. times.first holds the
    // scan times and times.second the du times.
    const PairedTimes times = timeInterleaved(
        pairs, [&] { return processMs(self, scanArguments); },
        [&] { return processMs(QStringLiteral("du"), duArguments); });
    const QString loadAfter = loadAverage();

    std::printf("Library tree: %lld regular files in %lld folders, plus the neighbours' items and "
                "%d leftover items and the bundle of the scanned application\n",
                qlonglong(counts.regularFiles), qlonglong(counts.folders), written);
    std::printf("before: %s\nafter:  %s\n", qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("candidates found              %lld  (%lld bytes; containers measured shallow)\n",
                qlonglong(lines.size()), qlonglong(scanBytes));
    std::printf("scan process                median %8.1f ms of %d\n", median(times.first), pairs);
    std::printf("du -s -B1 of them, process  median %8.1f ms of %d  (%lld bytes)\n", median(times.second),
                pairs, qlonglong(duBytes));
    // Above 1 means the scan process is slower. For example, medians of 120 ms and 40 ms print
    // 3.00.
    std::printf("scan / du (whole processes, interleaved)  %.2f\n",
                median(times.first) / median(times.second));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Only two forms are accepted: no arguments, or exactly "scan BASE". Anything else prints the
    // usage and returns 2.
    if (arguments.size() != 1 && (arguments.size() != 3 || arguments.at(1) != QLatin1String("scan"))) {
        std::fprintf(stderr, "usage: bench_scan [scan BASE]\n");
        return 2;
    }
    try {
        // The three-argument form is the child that run launches through its own executable.
        return arguments.size() == 3 ? scanOnce(arguments.at(2)) : run();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
