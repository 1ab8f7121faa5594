#pragma once

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTimer>

#include <memory>

class KorvaneViewModel;

// What the view benchmarks share: the real main window over a controller composed as the
// program composes it, and the meters they read: the first frame after an arrival, the
// delegates a list holds and the longest stall of the main thread.

// Offscreen with the software scene graph unless a display is set. Call before the
// application object exists.
void useOffscreenUnlessDisplayed();

// The controller with the program's services over `home` (its Library, ".Trash", and
// "SystemLibrary" and "receipts" as the computer's Library and the receipts folder) and the
// applications folder.
std::unique_ptr<KorvaneViewModel> makeBenchController(const QString &home, const QString &applications);

// The item of that name in the visual tree below `root` (delegates and the sheet included).
QQuickItem *findItem(QQuickItem *root, const QString &objectName);

// The items below `root` whose object name begins with `prefix`.
int countItems(QQuickItem *root, const QString &prefix);

// The delegates a list view holds now; the current item's is always among them.
int delegateCount(QQuickItem *list);

// Main.qml over the controller, shown, with a clock that every figure is read from.
class ViewBench {
public:
    // Ends the program when the window does not load.
    explicit ViewBench(KorvaneViewModel &model);

    QQuickWindow *window() const { return m_window; }
    qint64 now() const { return m_clock.elapsed(); }

    // Starts a measure of the first frame that shows the list of that name.
    void awaitList(const QString &listName);
    // Notes the arrival of what the list shows; only the first call after awaitList counts.
    void markArrival();
    // Processes events until the first frame after the arrival that shows the awaited list,
    // and returns the list.
    QQuickItem *waitForFirstFrame();
    qint64 arrivalToFirstFrame() const { return m_firstFrame - m_arrival; }

    // Processes events for `ms` milliseconds.
    void settle(int ms) const;
    // A mouse click in the middle of the item.
    void click(QQuickItem *item) const;
    // Milliseconds from the release of a click in the middle of the item to the end of the
    // first frame drawn after it; -1 when no frame comes within ten seconds.
    qint64 clickToNextFrame(QQuickItem *item);

    // Scrolls the list a screen at a time down to its end, letting each screen settle for
    // 30 ms, and returns the time it took; longestStall() is the longest gap of the main
    // thread's pulse during the scroll.
    qint64 scrollToEnd(QQuickItem *list);
    qint64 longestStall() const { return m_longestStall; }

private:
    void onFrame();

    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    QElapsedTimer m_clock;
    // The main thread's pulse: a 1 ms timer whose gaps are stalls.
    QTimer m_pulse;
    qint64 m_lastTick = 0;
    qint64 m_longestStall = 0;
    bool m_measuringStalls = false;
    qint64 m_frames = 0;
    qint64 m_lastFrameAt = -1;
    qint64 m_arrival = -1;
    qint64 m_firstFrame = -1;
    QString m_awaitedList;
};
