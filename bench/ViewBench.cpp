/*
 * Drives the program's real main window for view benchmarks and measures it against one elapsed
 * clock. makeBenchController composes the view model from the program's services rooted under a
 * given home, and ViewBench loads the main view over it, counting each rendered frame in onFrame
 * and tracking main-thread stalls with a 1 ms timer. A first-frame measure needs awaitList, then
 * markArrival, then waitForFirstFrame, because onFrame only looks for the awaited list once an
 * arrival is noted. clickToNextFrame and scrollToEnd turn the frame count and the timer's gaps
 * into figures, and findItem, countItems and delegateCount inspect the visual tree by object name.
 */
#include "ViewBench.h"

#include "cleanup/AdministratorMoveTrashProvider.h"
#include "cleanup/CleanupService.h"
#include "cleanup/FinderTrashProvider.h"
#include "controller/KorvaneViewModel.h"
#include "homebrew/HomebrewService.h"
#include "homebrew/ProcessCommandRunner.h"
#include "permissions/FullDiskAccessChecker.h"
#include "platform/DesktopFileRevealer.h"
#include "platform/DesktopUrlOpener.h"
#include "platform/FileManager.h"
#include "platform/UrlPath.h"
#include "scanning/AppInventory.h"
#include "scanning/AppScanner.h"
#include "smartdelete/SmartDeleteEventStore.h"
#include "smartdelete/SmartDeleteLoginItemService.h"
#include "store/HistoryStore.h"
#include "store/SettingsStore.h"
#include "views/ViewEngine.h"

#include <QCoreApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

// Registers the statically linked views plugin so its QML module resolves when the main view
// loads.
Q_IMPORT_QML_PLUGIN(Korvane_ViewsPlugin)

namespace {

// One turn of the event loop the program runs. Turned by hand, outside any running loop,
// events alone never delete the objects left for deletion later (the delegates a list lets
// go), and they would pile up.
void processEvents(int maximumMs)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, maximumMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

void useOffscreenUnlessDisplayed()
{
    // Only when neither an X11 nor a Wayland display is named. An existing platform choice is then
    // overwritten.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }
}

std::unique_ptr<KorvaneViewModel> makeBenchController(const QString &home, const QString &applications)
{
    // A single file manager is shared by every service. The computer's Library, the receipts
    // folder, the Trash and the program's bundle are all placed under home.
    const std::shared_ptr<FileManager> files = FileManager::defaultManager();
    return std::make_unique<KorvaneViewModel>(
        std::make_shared<AppInventory>(files, QList<QUrl>{UrlPath::folderURL(applications)}),
        std::make_shared<AppScanner>(files, UrlPath::folderURL(home), UrlPath::folderURL(home + "/SystemLibrary"),
                                     UrlPath::folderURL(home + "/receipts")),
        std::make_shared<CleanupService>(files, nullptr, std::make_shared<FinderTrashProvider>(files, 8)),
        std::make_shared<AdministratorMoveTrashProvider>(files, UrlPath::folderURL(applications),
                                                         UrlPath::folderURL(home + "/.Trash"),
                                                         QList<QUrl>{UrlPath::folderURL(home + "/Library")}),
        std::make_shared<HistoryStore>(files), std::make_shared<SettingsStore>(files),
        std::make_shared<HomebrewService>(files, std::make_shared<ProcessCommandRunner>()),
        std::make_shared<SmartDeleteLoginItemService>(QStringLiteral("com.korvane.Korvane.SmartDeleteHelper"),
                                                      QUrl::fromLocalFile(home + "/Korvane.app"), files),
        std::make_shared<SmartDeleteEventStore>(files), std::make_shared<FullDiskAccessChecker>(files),
        UrlPath::folderURL(applications), std::make_shared<DesktopFileRevealer>(),
        std::make_shared<DesktopUrlOpener>());
}

// Depth-first in child order, checking the root itself first. Returns the first match, or nullptr
// when no item has that name.
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

int countItems(QQuickItem *root, const QString &prefix)
{
    // The root counts too when its own name matches.
    int count = root->objectName().startsWith(prefix) ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        count += countItems(child, prefix);
    return count;
}

int delegateCount(QQuickItem *list)
{
    // The content item also holds the highlight, an empty item when the list names none.
    const bool hasHighlight = list->property("highlightItem").value<QQuickItem *>() != nullptr;
    // For example, twelve children with a highlight present means eleven delegates. The content
    // item must exist.
    return int(list->property("contentItem").value<QQuickItem *>()->childItems().size()) - (hasHighlight ? 1 : 0);
}

ViewBench::ViewBench(KorvaneViewModel &model)
{
    // The style and the engine's setup come before load, and the initial properties must be set
    // before load to reach the window as it is created.
    ViewEngine::useStyle();
    ViewEngine::install(m_engine);
    m_engine.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
    m_engine.load(ViewEngine::mainWindowURL());
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().value(0));
    if (!m_window)
        qFatal("the main window did not load");
    // With a display the scene graph may render on its own thread; the window as context
    // brings the frame to the main thread, where the items are.
    QObject::connect(m_window, &QQuickWindow::afterRendering, m_window, [this] { onFrame(); });
    m_window->show();

    m_clock.start();
    // For example, ticks at 100 ms and 145 ms while measuring record a 45 ms stall. The last tick
    // is updated even when not measuring.
    m_pulse.setInterval(1);
    QObject::connect(&m_pulse, &QTimer::timeout, [this] {
        const qint64 tick = now();
        if (m_measuringStalls)
            m_longestStall = std::max(m_longestStall, tick - m_lastTick);
        m_lastTick = tick;
    });
    m_pulse.start();
}

void ViewBench::awaitList(const QString &listName)
{
    // Clearing both marks discards the previous measure, so awaitList must come before
    // markArrival.
    m_awaitedList = listName;
    m_arrival = -1;
    m_firstFrame = -1;
}

void ViewBench::markArrival()
{
    if (m_arrival < 0)
        m_arrival = now();
}

void ViewBench::onFrame()
{
    // Every frame is counted and timed, whether or not a list is awaited. clickToNextFrame relies
    // on this.
    ++m_frames;
    m_lastFrameAt = now();
    // Nothing is searched before an arrival is noted, after the first frame is found, or when no
    // list is awaited.
    if (m_arrival < 0 || m_firstFrame >= 0 || m_awaitedList.isEmpty())
        return;
    QQuickItem *list = findItem(m_window->contentItem(), m_awaitedList);
    // A frame counts only when the list is in the tree and visible.
    if (list && list->isVisible())
        m_firstFrame = now();
}

QQuickItem *ViewBench::waitForFirstFrame()
{
    // No time limit: it returns only once onFrame has recorded a frame, with at most 10 ms per
    // turn.
    while (m_firstFrame < 0)
        processEvents(10);
    return findItem(m_window->contentItem(), m_awaitedList);
}

void ViewBench::settle(int ms) const
{
    QElapsedTimer settle;
    settle.start();
    // Turns of at most 5 ms keep the overrun past `ms` small.
    while (settle.elapsed() < ms)
        processEvents(5);
}

void ViewBench::click(QQuickItem *item) const
{
    // The window takes scene coordinates, so the item's centre is mapped to the scene.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

qint64 ViewBench::clickToNextFrame(QQuickItem *item)
{
    // The press draws the pressed control first; the clock runs from the release, whose
    // handlers change what the click changes.
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, centre);
    // Letting the pressed state render first keeps its frame out of the measure.
    settle(50);
    const qint64 framesBefore = m_frames;
    const qint64 start = now();
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, centre);
    // Waits up to 10000 ms for any frame past the count taken before the release.
    while (m_frames == framesBefore && now() - start < 10000)
        processEvents(5);
    // The end of the frame is the time onFrame stamped, measured from just before the release.
    return m_frames == framesBefore ? -1 : m_lastFrameAt - start;
}

qint64 ViewBench::scrollToEnd(QQuickItem *list)
{
    m_longestStall = 0;
    m_measuringStalls = true;
    // Starting the pulse's reference now keeps a gap from before the scroll out of the stall
    // figure.
    m_lastTick = now();
    const qint64 start = now();
    // The end moves while the list measures the rows it creates, so it is read at each step.
    const auto end = [list] {
        return list->property("originY").toReal() + list->property("contentHeight").toReal()
            + list->property("bottomMargin").toReal() - list->height();
    };
    qreal y = list->property("contentY").toReal();
    while (y < end()) {
        // Each step moves one list height, clamped to the end. For example, a 600-high list ending
        // at 1500 from 0 steps to 600, 1200 and 1500.
        y = std::min(y + list->height(), end());
        list->setProperty("contentY", y);
        settle(30);
    }
    m_measuringStalls = false;
    // The duration includes the 30 ms settle after each step.
    return now() - start;
}
