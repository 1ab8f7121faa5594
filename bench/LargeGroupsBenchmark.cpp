// One large disclosure group in each sheet tab: a Leftovers group of 2,000 leftovers (files
// Library/Caches/com.gonebig.huge.NNNN of no installed application) and a History session
// of 2,001 items. For each: opening the group (the click to its first frame), the rows it
// builds, and the resident memory; for the leftovers also each selection change (a click on
// the group's box, "All", "None", a row's box) to the frame that shows it, and the longest
// stall of the main thread while the open group is scrolled through. Runs offscreen with the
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
#include <functional>

namespace {

// Item names run 0000 to 2000, one past the last leftover file name.
constexpr int leftoverCount = 2000;
constexpr int historyItemCount = 2001;

// Missing parent folders are made first. A failed open or a short write stops the run with qFatal,
// so no measurement runs on a half-written tree.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeLeftovers(const QString &home)
{
    // Names are padded to four digits (n = 7 gives "...0007"). Since n < 2000, the size 1 + n %
    // 5000 is simply n + 1, so the sizes run from 1 to 2000 bytes.
    for (int n = 0; n < leftoverCount; ++n)
        writeFile(home + QStringLiteral("/Library/Caches/com.gonebig.huge.%1").arg(n, 4, 10, QLatin1Char('0')),
                  QByteArray(1 + n % 5000, 'x'));
}

// One session of an application whose removal moved 2,001 items.
void writeHistory(const QString &home)
{
    const QUrl bundle = QUrl::fromLocalFile(QStringLiteral("/Applications/Huge.app"));
    const AppRecord app(QStringLiteral("Huge"), bundle, QStringLiteral("com.gonebig.huge"), QStringLiteral("Huge"),
                        std::nullopt, QStringLiteral("1"), QStringLiteral("1.0"), 4096, std::nullopt, {},
                        AppSource::directDownload, false, false, false);
    QList<CleanupHistoryItem> items;
    // Each item names a file in the home's Library/Caches, the same place and names as the
    // leftovers, recorded as moved to home/.Trash.
    for (int n = 0; n < historyItemCount; ++n) {
        const QString name = QStringLiteral("com.gonebig.huge.%1").arg(n, 4, 10, QLatin1Char('0'));
        const QUrl url = QUrl::fromLocalFile(home + QStringLiteral("/Library/Caches/") + name);
        const FileCandidate candidate(url, CandidateCategory::caches, Confidence::high,
                                      Evidence(QStringLiteral("Scanner"), QStringLiteral("Matched."), name), 4096,
                                      std::nullopt, false, false);
        items.append(CleanupHistoryItem(QUuid::createUuid(), candidate, url,
                                        QUrl::fromLocalFile(home + QStringLiteral("/.Trash/") + name),
                                        CleanupItemStatus::movedToTrash, std::nullopt));
    }
    // The session is recorded as lasting 20 seconds before `completed`.
    const QDateTime completed = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    // The list passed to save holds one session. main sets HOME before calling this.
    HistoryStore(FileManager::defaultManager())
        .save({CleanupSession(QUuid::createUuid(), app, completed.addSecs(-20), completed, items)});
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
qint64 memoryMiB(const char *field)
{
    // Returns -1 when the status file can't be opened or the field is absent, so a printed -1
    // means no reading.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() / 1024;
    }
    return -1;
}

void printFigure(const char *label, qint64 value, const char *unit = "")
{
    // Labels are left-aligned in 44 columns so the values line up.
    std::printf("%-44s %lld%s\n", label, static_cast<long long>(value), unit);
}

QQuickItem *required(QQuickItem *root, const QString &objectName)
{
    // Every lookup goes through here, so a control missing under its objectName stops the run with
    // that name instead of clicking null.
    QQuickItem *found = findItem(root, objectName);
    if (!found)
        qFatal("no %s", qPrintable(objectName));
    return found;
}

// The box of a leftover's row below `root`.
QQuickItem *rowCheckBox(QQuickItem *root, const QString &candidateID)
{
    // The checkbox is searched only inside the row found by "orphanRow:" plus the id, so another
    // row's box can't match.
    return required(required(root, QStringLiteral("orphanRow:") + candidateID), QStringLiteral("orphanCheckBox"));
}

void measureLeftovers(ViewBench &bench, KorvaneViewModel &model)
{
    // The list is awaited and arrival marked before the page is shown, so the wait for the first
    // frame starts at the switch.
    bench.awaitList(QStringLiteral("orphanGroupList"));
    bench.markArrival();
    model.showAdvanced(AdvancedDestination::leftovers);
    // Polls every 10 ms until the scan has stopped and found at least one group; first() below
    // needs one.
    while (model.isOrphanScanRunning() || model.orphanGroups().isEmpty())
        bench.settle(10);
    QQuickItem *list = bench.waitForFirstFrame();
    // Settling lets the page finish its first work before memory is read and the opening click is
    // timed.
    bench.settle(200);
    const OrphanGroup group = model.orphanGroups().first();
    QQuickItem *content = bench.window()->contentItem();
    // Read before the click, so the reading after opening shows what the open group added.
    const qint64 beforeOpening = memoryMiB("VmRSS");

    const qint64 opening = bench.clickToNextFrame(required(list, QStringLiteral("disclosure:") + group.id()));
    bench.settle(200);
    // Counted after settling, across the whole window content, so rows built after the first frame
    // are included.
    const int rowsOpen = countItems(content, QStringLiteral("orphanRow:"));

    std::printf("leftovers\n");
    printFigure("  groups", model.orphanGroups().size());
    printFigure("  leftovers in the group", group.candidates().size());
    printFigure("  opening the group -> its frame", opening, " ms");
    printFigure("  leftover rows built", rowsOpen);
    printFigure("  resident memory before opening", beforeOpening, " MiB");
    printFigure("  resident memory with the group open", memoryMiB("VmRSS"), " MiB");

    const QString firstID = group.candidates().first().id();
    // Each control is looked up by a function called only when its click comes. A box rebuilt by
    // an earlier click is therefore found afresh instead of through an old pointer. Each label
    // states the selection state the clicks before it leave, so reordering the clicks makes the
    // labels wrong.
    const struct {
        const char *label;
        std::function<QQuickItem *()> control;
    } clicks[] = {
        {"  the group's box (all ticked) -> frame", [&] { return required(list, "groupCheckBox:" + group.id()); }},
        {"  \"None\" -> frame", [&] { return required(content, QStringLiteral("selectNoOrphansButton")); }},
        {"  \"All\" -> frame", [&] { return required(content, QStringLiteral("selectAllOrphansButton")); }},
        {"  a row's box -> frame", [&] { return rowCheckBox(list, firstID); }},
        {"  the row's box again -> frame", [&] { return rowCheckBox(list, firstID); }},
        {"  the group's box (none ticked) -> frame", [&] { return required(list, "groupCheckBox:" + group.id()); }},
    };
    qint64 longest = 0;
    for (const auto &click : clicks) {
        const qint64 answered = bench.clickToNextFrame(click.control());
        // The slowest of the six clicks: times of 12, 40 and 35 ms give 40.
        longest = std::max(longest, answered);
        printFigure(click.label, answered, " ms");
        // Settling between clicks keeps one click's trailing work out of the next click's time.
        bench.settle(100);
    }
    printFigure("  slowest selection change (goal <= 100)", longest, " ms");
    printFigure("  selected after the clicks", model.selectedOrphanCandidateIDs().size());
    printFigure("  leftover rows built after the clicks", countItems(content, QStringLiteral("orphanRow:")));
    printFigure("  resident memory after the clicks (goal < 150)", memoryMiB("VmRSS"), " MiB");
    // Scrolling comes after the clicks, so those clicks are timed on the group as first opened.
    // The stall figure is printed right after it.
    const qint64 scrolling = bench.scrollToEnd(list);
    printFigure("  scrolling through the open group", scrolling, " ms");
    printFigure("  longest main-thread stall while scrolling", bench.longestStall(), " ms");
    printFigure("  resident memory after scrolling", memoryMiB("VmRSS"), " MiB");
}

void measureHistory(ViewBench &bench, KorvaneViewModel &model)
{
    bench.awaitList(QStringLiteral("historyList"));
    bench.markArrival();
    model.showAdvanced(AdvancedDestination::history);
    QQuickItem *list = bench.waitForFirstFrame();
    bench.settle(200);
    // main waits until the history is non-empty, so first() exists. It is the only session
    // written.
    const QString sessionID = model.history().first().idText();
    const qint64 beforeOpening = memoryMiB("VmRSS");
    const qint64 opening = bench.clickToNextFrame(required(list, QStringLiteral("disclosure:") + sessionID));
    bench.settle(200);

    std::printf("history\n");
    printFigure("  items in the session", model.history().first().items().size());
    printFigure("  opening the session -> its frame", opening, " ms");
    // Rows are counted by the "historyItem:" prefix across the whole window content.
    printFigure("  item rows built", countItems(bench.window()->contentItem(), QStringLiteral("historyItem:")));
    printFigure("  resident memory before opening", beforeOpening, " MiB");
    printFigure("  resident memory with the session open", memoryMiB("VmRSS"), " MiB");
    const qint64 scrolling = bench.scrollToEnd(list);
    printFigure("  scrolling through the open session", scrolling, " ms");
    printFigure("  longest main-thread stall while scrolling", bench.longestStall(), " ms");
}

} // namespace

int main(int argc, char **argv)
{
    // Called before the QGuiApplication exists, because the platform plugin is chosen when the
    // application is constructed.
    useOffscreenUnlessDisplayed();
    // The temporary tree is removed when `root` goes out of scope at the end of main.
    QTemporaryDir root;
    const QString home = root.path() + QStringLiteral("/home");
    const QString applications = root.path() + QStringLiteral("/Applications");
    // An empty applications folder, so none of the leftovers belongs to an installed application.
    QDir().mkpath(applications);
    // HOME points into the temporary tree before the application and the fixtures are made, so
    // paths built from HOME land there.
    qputenv("HOME", QFile::encodeName(home));
    QGuiApplication app(argc, argv);

    // The fixtures are written before the controller is made, so start-up finds them.
    writeLeftovers(home);
    writeHistory(home);

    std::unique_ptr<KorvaneViewModel> model = makeBenchController(home, applications);
    ViewBench bench(*model);
    model->startUp();
    // Waits for the inventory and the saved history; measureHistory relies on history().first().
    while (model->isInventoryLoading() || model->history().isEmpty())
        bench.settle(10);

    measureLeftovers(bench, *model);
    measureHistory(bench, *model);
    // VmHWM is the peak over the whole process, fixture writing included.
    printFigure("peak resident memory of the run", memoryMiB("VmHWM"), " MiB");
    std::printf("load average                                 %s\n", qPrintable(loadAverage()));
    return 0;
}
