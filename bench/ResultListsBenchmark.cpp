// The two long lists after a choice: the results of an application whose scan finds 2,000
// leftovers, from the scan result's arrival to the first frame of the list, and the history
// of 500 cleanup sessions, from opening the History tab to the first frame of its list. For
// each: the delegates at the first frame and after scrolling to the end, and the longest
// stall of the main thread while the list is scrolled through. Runs offscreen with the
// software scene graph unless a display is set.
#include "BenchMeasure.h"
#include "ViewBench.h"

#include "controller/KorvaneViewModel.h"
#include "platform/FileManager.h"
#include "store/HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

namespace {

// writeLeftovers checks that its areas plus the bundle add up to exactly this count.
constexpr int candidateCount = 2000;
constexpr int sessionCount = 500;
// How many of the newest sessions measureHistory opens.
constexpr int expandedSessions = 3;

// The same identifier goes into the target's Info.plist and into every leftover pattern.
const QString identifier = QStringLiteral("com.bench.target");

void writeFile(const QString &path, qsizetype bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Writes `bytes` bytes of 'x'. A failed open or a short write stops the run.
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, 'x')) != bytes)
        qFatal("cannot write %s", qPrintable(path));
}

// The application Applications/Target.app.
void writeTarget(const QString &applications)
{
    const QString contents = applications + QStringLiteral("/Target.app/Contents");
    // A minimal XML plist with the identifier, name and executable; the executable itself is a
    // 4096-byte file under MacOS.
    const QString plist = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                         "<key>CFBundleIdentifier</key><string>%1</string>"
                                         "<key>CFBundleName</key><string>Target</string>"
                                         "<key>CFBundleExecutable</key><string>Target</string>"
                                         "</dict></plist>\n")
                              .arg(identifier);
    QDir().mkpath(contents);
    QFile file(contents + QStringLiteral("/Info.plist"));
    if (!file.open(QIODevice::WriteOnly) || file.write(plist.toUtf8()) < 0)
        qFatal("cannot write the target's Info.plist");
    writeFile(contents + QStringLiteral("/MacOS/Target"), 4096);
}

// Leftovers the scanner reports one by one: its fixed places named after the identifier,
// and many entries of the folders it lists, in each confidence. With the bundle, 2,000.
void writeLeftovers(const QString &home)
{
    struct Area {
        const char *pattern; // "{id}": the identifier, "{n}": the entry's number
        int count;
        bool isFolder;
    };
    // Counts: four single places, then 400 + 400 + 300 + 400 + 295 + 200 = 1995 numbered entries,
    // 1999 in all, or 2000 with the bundle. A pattern without "{n}" is left unchanged by the
    // second replace.
    static const Area areas[] = {
        {"Library/Preferences/{id}.plist", 1, false},
        {"Library/Caches/{id}", 1, true},
        {"Library/Application Support/{id}", 1, true},
        {"Library/Logs/{id}", 1, true},
        {"Library/Preferences/ByHost/{id}.{n}.plist", 400, false},
        {"Library/LaunchAgents/{id}.agent-{n}.plist", 400, false},
        {"SystemLibrary/LaunchDaemons/{id}.daemon-{n}.plist", 300, false},
        {"Library/Logs/DiagnosticReports/Target_2026-12-01-{n}_Mac.ips", 400, false},
        {"receipts/{id}.pkg-{n}.bom", 295, false},
        {"Library/Group Containers/TEAM{n}.{id}", 200, true},
    };
    // The first leftover written uses 1, the bundle's count, so after the loop `written` equals
    // the total written.
    int written = 1; // the bundle
    for (const Area &area : areas) {
        for (int n = 0; n < area.count; ++n, ++written) {
            const QString path = home + QLatin1Char('/')
                + QString::fromLatin1(area.pattern)
                      .replace(QStringLiteral("{id}"), identifier)
                      .replace(QStringLiteral("{n}"), QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')));
            // Folder areas get a "data" file inside, so each folder holds bytes. Sizes spread from
            // 1 to 90000: written = 12 gives 12 × 7919 = 95028, % 90000 = 5028, + 1 = 5029 bytes.
            writeFile(area.isFolder ? path + QStringLiteral("/data") : path, 1 + (written * 7919) % 90000);
        }
    }
    if (written != candidateCount)
        qFatal("the leftover areas hold %d items, not %d", written, candidateCount);
}

// A removed application's session: its bundle and leftovers, most moved, some emptied,
// skipped or failed.
CleanupSession sessionOf(int number, const QString &home, const QString &applications)
{
    const QString name = QStringLiteral("App %1").arg(number, 4, 10, QLatin1Char('0'));
    const QString bundleIdentifier = QStringLiteral("com.bench.app%1").arg(number);
    const QUrl bundle = QUrl::fromLocalFile(applications + QLatin1Char('/') + name + QStringLiteral(".app"));
    const AppRecord app(name, bundle, bundleIdentifier, name, std::nullopt, QStringLiteral("1"),
                        QStringLiteral("1.0"), 4096, std::nullopt, {QStringLiteral("arm64")},
                        AppSource::directDownload, false, false, false);
    // Each later number starts one hour earlier, so session 0 is the newest; each session ends 2
    // seconds after it starts.
    const QDateTime started = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC).addSecs(-3600 * number);

    struct Outcome {
        QString path;
        CandidateCategory category;
        CleanupItemStatus status;
    };
    const QString library = home + QStringLiteral("/Library/");
    const QList<Outcome> outcomes{
        {bundle.toLocalFile(), CandidateCategory::appBundle, CleanupItemStatus::movedToTrash},
        {library + QStringLiteral("Preferences/") + bundleIdentifier + QStringLiteral(".plist"),
         CandidateCategory::preferences, CleanupItemStatus::movedToTrash},
        {library + QStringLiteral("Caches/") + bundleIdentifier, CandidateCategory::caches,
         CleanupItemStatus::movedToTrash},
        {library + QStringLiteral("Containers/") + bundleIdentifier, CandidateCategory::containers,
         CleanupItemStatus::emptiedToTrash},
        {library + QStringLiteral("Application Support/") + name, CandidateCategory::supportFiles,
         CleanupItemStatus::failed},
        {library + QStringLiteral("Logs/") + bundleIdentifier, CandidateCategory::logs,
         CleanupItemStatus::skippedMissing},
        {library + QStringLiteral("Saved Application State/") + bundleIdentifier + QStringLiteral(".savedState"),
         CandidateCategory::savedState, CleanupItemStatus::movedToTrash},
        {library + QStringLiteral("LaunchAgents/") + bundleIdentifier + QStringLiteral(".helper.plist"),
         CandidateCategory::launchItems, CleanupItemStatus::movedToTrash},
    };
    QList<CleanupHistoryItem> items;
    // Takes the first 3 + number % 6 outcomes. Session 0 gets the bundle, preferences and caches,
    // all moved; session 5 gets all eight, including the failed and skipped items.
    for (const Outcome &outcome : outcomes.first(3 + number % 6)) { // three to eight items
        const QUrl url = QUrl::fromLocalFile(outcome.path);
        const FileCandidate candidate(url, outcome.category, Confidence::high,
                                      Evidence(QStringLiteral("Scanner"), QStringLiteral("Matched."), bundleIdentifier),
                                      4096 * (1 + number % 97), std::nullopt, false, false);
        const bool moved = outcome.status == CleanupItemStatus::movedToTrash
            || outcome.status == CleanupItemStatus::emptiedToTrash;
        // Only moved or emptied items get a trash location, and only failed items get an error
        // text.
        const std::optional<QUrl> trashed = moved
            ? std::optional(QUrl::fromLocalFile(home + QStringLiteral("/.Trash/") + url.fileName()))
            : std::nullopt;
        const std::optional<QString> error = outcome.status == CleanupItemStatus::failed
            ? std::optional(QStringLiteral("“%1” couldn’t be moved to the Trash because you don’t have "
                                           "permission to access it. Operation not permitted.")
                                .arg(url.fileName()))
            : std::nullopt;
        items.append(CleanupHistoryItem(QUuid::createUuid(), candidate, url, trashed, outcome.status, error));
    }
    return CleanupSession(QUuid::createUuid(), app, started, started.addSecs(2), items);
}

// The history file as the history store writes it, newest session first.
qsizetype writeHistory(const QString &home, const QString &applications)
{
    QList<CleanupSession> sessions;
    qsizetype items = 0;
    // The list is built newest first, since session 0 is the newest. For the 500 sessions the
    // returned item count is 83 full cycles of 33 (3 through 8) plus 3 and 4 for sessions 498 and
    // 499, which is 2746.
    for (int number = 0; number < sessionCount; ++number) {
        sessions.append(sessionOf(number, home, applications));
        items += sessions.last().items().size();
    }
    HistoryStore(FileManager::defaultManager()).save(sessions);
    return items;
}

void printFigure(const char *label, qint64 value, const char *unit = "")
{
    // Labels are left-aligned in 40 columns; the load-average line in main is padded to the same
    // column.
    std::printf("%-40s %lld%s\n", label, static_cast<long long>(value), unit);
}

// Chooses the target in the inventory and measures its results list.
void measureResults(ViewBench &bench, KorvaneViewModel &model)
{
    bench.awaitList(QStringLiteral("candidateList"));
    // Arrival is marked only when a result is present, so a cleared result does not count. The
    // window as context ends the connection when the window is destroyed.
    QObject::connect(&model, &KorvaneViewModel::scanResultChanged, bench.window(), [&] {
        if (model.scanResult())
            bench.markArrival();
    });
    // main waited for a non-empty list of apps; the only bundle written under the applications
    // folder is the target.
    model.scan(model.apps().first());
    QQuickItem *list = bench.waitForFirstFrame();
    // Delegates counted at the first frame and again after scrolling, so the two figures show how
    // many the list builds as it moves.
    const int atFirstFrame = delegateCount(list);
    const qint64 scrollTime = bench.scrollToEnd(list);

    std::printf("results\n");
    printFigure("  candidates", model.scanResult()->candidates().size());
    printFigure("  scan result arrival -> first frame", bench.arrivalToFirstFrame(), " ms");
    printFigure("  delegates at the first frame", atFirstFrame);
    printFigure("  delegates after scrolling to the end", delegateCount(list));
    printFigure("  scrolling through every row", scrollTime, " ms");
    printFigure("  longest main-thread stall (goal < 50)", bench.longestStall(), " ms");
}

// Opens the History tab, expands the newest sessions and measures the list.
void measureHistory(ViewBench &bench, KorvaneViewModel &model, qsizetype itemCount)
{
    bench.awaitList(QStringLiteral("historyList"));
    // Arrival is marked before the tab is shown, so the time includes the switch itself.
    bench.markArrival();
    model.showAdvanced(AdvancedDestination::history);
    QQuickItem *list = bench.waitForFirstFrame();
    const QString itemRow = QStringLiteral("historyItem:");
    const int atFirstFrame = delegateCount(list);
    const int itemsAtFirstFrame = countItems(list, itemRow);

    // Expands the first three sessions of the model's history one by one. The disclosure button
    // must already be built in the list, or the run stops.
    for (int index = 0; index < expandedSessions; ++index) {
        const QString disclosure = QStringLiteral("disclosure:") + model.history().at(index).idText();
        QQuickItem *button = findItem(list, disclosure);
        if (!button)
            qFatal("no %s", qPrintable(disclosure));
        bench.click(button);
        // Settling after each click lets the expanded rows lay out before the next button is
        // looked up.
        bench.settle(30);
    }
    // Counted after all three expansions and before scrolling, so it shows the rows the open
    // sessions added.
    const int itemsExpanded = countItems(list, itemRow);
    const qint64 scrollTime = bench.scrollToEnd(list);

    std::printf("history\n");
    printFigure("  sessions", model.history().size());
    printFigure("  items in the sessions", itemCount);
    printFigure("  opening History -> first frame", bench.arrivalToFirstFrame(), " ms");
    printFigure("  session delegates at the first frame", atFirstFrame);
    printFigure("  item rows at the first frame", itemsAtFirstFrame);
    printFigure("  sessions expanded", expandedSessions);
    printFigure("  item rows with those expanded", itemsExpanded);
    printFigure("  session delegates at the end", delegateCount(list));
    printFigure("  item rows at the end", countItems(list, itemRow));
    printFigure("  scrolling through every session", scrollTime, " ms");
    printFigure("  longest main-thread stall (goal < 50)", bench.longestStall(), " ms");
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenUnlessDisplayed();
    QTemporaryDir root;
    const QString home = root.path() + QStringLiteral("/home");
    const QString applications = root.path() + QStringLiteral("/Applications");
    qputenv("HOME", QFile::encodeName(home));
    QGuiApplication app(argc, argv);

    // The fixtures go into the temporary tree before the controller exists, so its inventory and
    // history loads find them.
    writeTarget(applications);
    writeLeftovers(home);
    // The item total comes from the sessions as built and is printed later beside the session
    // count.
    const qsizetype historyItems = writeHistory(home, applications);

    std::unique_ptr<KorvaneViewModel> model = makeBenchController(home, applications);
    ViewBench bench(*model);
    model->startUp();
    // Polls every 10 ms until the inventory is loaded and holds at least one app, which
    // measureResults chooses.
    while (model->isInventoryLoading() || model->apps().isEmpty())
        bench.settle(10);

    // Results are measured first, so the History tab opens after the target's scan has run.
    measureResults(bench, *model);
    measureHistory(bench, *model, historyItems);
    std::printf("load average                             %s\n", qPrintable(loadAverage()));
    return 0;
}
