/*
 * Drives the application's QML window through ViewHarness and checks what it shows and how it
 * answers clicks, keys and drags. The areas covered are the status line, the More and command
 * menus, the advanced sheet, the app browser, file drops, shortcuts, the settings window and
 * keyboard focus rings. init() gives each test function, and each data row, a fresh
 * ControllerHarness, and most tests then build the views with startWindow(). Tests read results
 * two ways: from QML item properties found by object name through the harness, and from the
 * controller's view model. Many tests also save screenshots through saveScreens.
 */
#include "KorvaneTestMain.h"
#include "ViewHarness.h"

#include <QAction>
#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>
#include <QSignalSpy>
#include <QQuickItem>
#include <QTest>

namespace {

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// Sends a drag of `mime` over the window's centre and drops it.
bool dragAndDrop(QQuickWindow *window, QMimeData *mime)
{
    // Integer division takes the centre rounded down: an 801 by 601 window gives the point (400,
    // 300).
    const QPoint centre(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(centre, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // A refused enter ends the gesture here with no drop sent, and the caller sees false;
    // nonFileDragIsRefused depends on this.
    if (!enter.isAccepted())
        return false;
    // The drop reuses the enter's point and mime data. True means only that the enter was
    // accepted, not that the drop did anything.
    QDropEvent drop(centre, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return true;
}

// Whether the item lies whole inside the part of the list that shows.
bool insideView(QQuickItem *item, QQuickItem *list)
{
    // The list's own rectangle in scene coordinates, grown by one pixel on every side so a row
    // ending on a fractional edge still counts as inside.
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).adjusted(-1, -1, 1, 1);
    // Tests the whole item rectangle rather than its origin, so a row scrolled half out of view
    // fails.
    return shown.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
}

// The smaller side of what an item draws.
int drawnSide(QQuickItem *item)
{
    // The bounds come from ViewHarness::drawnBounds.
    const QRect bounds = ViewHarness::drawnBounds(item);
    // Taking the smaller side means an item drawn 40 wide but 10 high counts as 10, so a flattened
    // drawing cannot pass on its width alone.
    return qMin(bounds.width(), bounds.height());
}

} // namespace

// QtTest object whose private slots run as test functions in declaration order. Each `_data` slot
// fills the table for the slot of the same name without the suffix, which then runs once per row
// with init() and cleanup() around it.
class WindowViewsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no test sees an earlier test's apps,
    // settings or counters.
    void init();
    // Resets the views first because they were constructed from a reference to the controller.
    void cleanup();

    void statusLine();
    void moreMenuOpensEveryTab();
    void escapeClosesTheSheet();
    void historyCommandSwitchesTheTab();
    void menuEntriesShowTheirShortcuts_data();
    void menuEntriesShowTheirShortcuts();
    void menuOpensOnTheFirstClickAfterClosing_data();
    void menuOpensOnTheFirstClickAfterClosing();
    void quitEndsTheEventLoop();
    void dropScansTheFirstFileOnly();
    void nonFileDragIsRefused();
    void dragOverTheScreenTargetsTheZone();
    void browserSearchAndClear();
    void browserEmptyStates();
    void rowClickSelectsThenScans();
    void commandShortcuts();
    void commandShortcutsFromTheSettingsWindow_data();
    void commandShortcutsFromTheSettingsWindow();
    void f10OpensTheFirstMenu();
    void browserRowOpensFromTheKeyboard_data();
    void longListsReachEveryRow_data();
    void longListsReachEveryRow();
    // Its data slot appears earlier in the list; QtTest pairs a `_data` slot with its test by
    // name, not by position.
    void browserRowOpensFromTheKeyboard();
    void rescanWithoutSelectionDoesNothing();
    void settingsSwitches();
    void settingsDisabledStates_data();
    void settingsDisabledStates();
    void settingsWindowProbesEachOpening();
    void settingsWindowClosesFromTheKeyboard_data();
    void settingsWindowClosesFromTheKeyboard();
    void focusRingAfterTab_data();
    void focusRingAfterTab();
    void newScreenTakesTheFocus_data();
    void newScreenTakesTheFocus();
    void closedPopupGivesTheFocusBack_data();
    void closedPopupGivesTheFocusBack();
    void pushButtonFocusStandsOut();

private:
    // Starts the views over the current controller; tests that need apps call addApp before it.
    void startWindow();
    // Forwards to the harness, which waits for an item with that object name to appear.
    QQuickItem *waitForItem(const QString &objectName);

    // Recreated in init(), so counters such as fullDiskAccess->probes start fresh in each test.
    std::unique_ptr<ControllerHarness> m_controller;
    // Empty until a test builds the views, either through startWindow or by constructing
    // ViewHarness directly.
    std::unique_ptr<ViewHarness> m_views;
};

void WindowViewsTest::init()
{
    m_controller = std::make_unique<ControllerHarness>();
}

void WindowViewsTest::cleanup()
{
    m_views.reset();
    m_controller.reset();
}

void WindowViewsTest::startWindow()
{
    m_views = ViewHarness::started(*m_controller);
    // Checks both that the harness started and that inventory loading has ended, so lists are
    // complete when the test begins.
    QVERIFY(m_views && !m_controller->model->isInventoryLoading());
}

QQuickItem *WindowViewsTest::waitForItem(const QString &objectName)
{
    return m_views->waitForItem(objectName);
}

void WindowViewsTest::statusLine()
{
    // Before start-up the controller has no message: the line reads "Ready".
    m_views = std::make_unique<ViewHarness>(*m_controller);
    // Building ViewHarness directly, rather than through startWindow, leaves the controller
    // un-started.
    QCOMPARE(textOf(m_views->item("statusMessage")), QStringLiteral("Ready"));
    // The selection summary is absent before there are results to summarise.
    QVERIFY(!m_views->item("selectionSummary"));
    m_views->saveScreens("drop");
    // Dropped so the second half can start the window afresh over the same controller.
    m_views.reset();

    // A name far wider than the window, which forces the one-line status message to truncate.
    const QString longName = QStringLiteral("An Application Whose Name Goes On And On Far Past The Width Of The Window "
                                            "So That The Status Line Must Elide It In The Middle");
    const QString app = m_controller->addApp(longName, QStringLiteral("com.long.app"));
    m_controller->fixture.addLeftovers(QStringLiteral("com.long.app"), longName);
    startWindow();
    // Scans through the model rather than the UI, then waits for the scan to end before checking
    // for results mode.
    m_controller->model->scan(m_controller->record(app));
    QTRY_VERIFY(!m_controller->model->isScanning());
    QCOMPARE(m_controller->model->mode(), KorvaneMode::results);

    QQuickItem *message = m_views->item("statusMessage");
    // The text property still holds the whole name while the rendered line is single and
    // truncated, so the eliding happens in the text item, not by cutting the string.
    QVERIFY(message->property("text").toString().contains(longName));
    QCOMPARE(message->property("lineCount").toInt(), 1);
    QVERIFY(message->property("truncated").toBool());
    // Waited for because the summary item only appears once results are shown.
    QQuickItem *summary = waitForItem("selectionSummary");
    QCOMPARE(textOf(summary), m_controller->model->selectedItemSummary());
}

void WindowViewsTest::moreMenuOpensEveryTab()
{
    startWindow();
    // Each pass opens the More menu, picks the entry named "more" + title + "Item", checks the
    // sheet, then closes it. The loop thereby also checks that a closed sheet leaves the More
    // button ready for the next title.
    for (const QString &title : {QStringLiteral("Leftovers"), QStringLiteral("Inventory"), QStringLiteral("History"),
                                 QStringLiteral("Settings")}) {
        m_views->click(m_views->item("moreButton"));
        QQuickItem *entry = waitForItem("more" + title + "Item");
        m_views->click(entry);
        QTRY_COMPARE(textOf(m_views->item("sheetTitle")), title);
        // The destination's raw value must equal the visible sheet title, e.g. "Inventory" for the
        // inventory destination.
        QCOMPARE(rawValue(*m_controller->model->advancedDestination()), title);
        QQuickItem *close = waitForItem("closeSheetButton");
        // The close button's help text names the sheet, e.g. "Close History".
        QCOMPARE(close->property("help").toString(), "Close " + title);
        m_views->saveScreens("sheet-" + title.toLower());
        m_views->click(close);
        // Closing must both remove the sheet view and clear the model's destination, checked in
        // that order.
        QTRY_VERIFY(!m_views->item("advancedSheetView"));
        QVERIFY(!m_controller->model->advancedDestination());
    }
}

void WindowViewsTest::escapeClosesTheSheet()
{
    startWindow();
    // Opens the sheet through the model directly, skipping the menu, so only Escape's handling is
    // under test.
    m_controller->model->showAdvanced(AdvancedDestination::inventory);
    waitForItem("advancedSheetView");
    m_views->key(Qt::Key_Escape);
    QTRY_VERIFY(!m_views->item("advancedSheetView"));
    QVERIFY(!m_controller->model->advancedDestination());
    // Also checks the property as QML sees it: it must be a null variant, not just an empty value
    // on the C++ side.
    QVERIFY(m_controller->model->property("advancedDestination").isNull());
}

// The command menu answers clicks while the sheet shows; the window's content does not.
void WindowViewsTest::historyCommandSwitchesTheTab()
{
    startWindow();
    m_views->click(m_views->item("moreButton"));
    m_views->click(waitForItem("moreLeftoversItem"));
    QTRY_COMPARE(textOf(m_views->item("sheetTitle")), QStringLiteral("Leftovers"));

    // A click on the browse button behind the sheet must change nothing. The 50 ms wait gives any
    // queued reaction time to show before the mode is checked as still drop.
    m_views->click(m_views->item("browseButton"));
    QTest::qWait(50);
    QCOMPARE(m_controller->model->mode(), KorvaneMode::drop);
    QVERIFY(m_views->item("advancedSheetView"));

    // The command menu, unlike the window content, still takes clicks while the sheet shows.
    m_views->openMenu("commandsMenu");
    QQuickItem *history = waitForItem("historyCommandItem");
    QVERIFY(history);
    m_views->saveScreens("command-menu-over-sheet");
    m_views->click(history);
    QTRY_COMPARE(textOf(m_views->item("sheetTitle")), QStringLiteral("History"));
    // Switching happens in place: the sheet stays and only its destination and close-button help
    // change.
    QCOMPARE(*m_controller->model->advancedDestination(), AdvancedDestination::history);
    QCOMPARE(m_views->item("closeSheetButton")->property("help").toString(), QStringLiteral("Close History"));

    // The application menu too.
    m_views->openMenu("applicationMenu");
    m_views->click(waitForItem("settingsCommandItem"));
    QTRY_VERIFY(m_views->settingsWindow()->isVisible());
    // Closes the settings window opened from the application menu's settings entry.
    m_views->settingsWindow()->close();
}

void WindowViewsTest::menuEntriesShowTheirShortcuts_data()
{
    // Columns give the menu's object name, the command's object-name stem, the visible title and
    // the shortcut text. The entry item is named stem + "Item" and its shortcut label stem +
    // "Shortcut".
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("Settings") << "applicationMenu" << "settingsCommand" << "Settings…" << "Ctrl+,";
    QTest::newRow("Quit") << "applicationMenu" << "quitCommand" << "Quit Korvane" << "Ctrl+Q";
    QTest::newRow("Drop Mode") << "commandsMenu" << "dropModeCommand" << "Drop Mode" << "Ctrl+D";
    QTest::newRow("Browse Apps") << "commandsMenu" << "browseAppsCommand" << "Browse Apps" << "Ctrl+L";
    QTest::newRow("Rescan") << "commandsMenu" << "rescanCommand" << "Rescan Selected App" << "Ctrl+R";
    QTest::newRow("Refresh") << "commandsMenu" << "refreshInventoryCommand" << "Refresh Inventory" << "Ctrl+Shift+I";
    // An empty shortcut means the entry shows no shortcut item at all.
    QTest::newRow("Leftovers") << "commandsMenu" << "leftoversCommand" << "Leftovers" << "";
    QTest::newRow("History") << "commandsMenu" << "historyCommand" << "History" << "";
}

void WindowViewsTest::menuEntriesShowTheirShortcuts()
{
    QFETCH(QString, menu);
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, shortcut);
    startWindow();
    m_views->openMenu(menu);
    QQuickItem *entry = waitForItem(command + "Item");
    QVERIFY(entry);
    QVERIFY(entry->isEnabled());
    QCOMPARE(textOf(entry), title);
    QQuickItem *shown = m_views->item(command + "Shortcut");
    // A missing shortcut item becomes an empty string, which matches the rows with no shortcut and
    // fails any row that expects one.
    QCOMPARE(shown ? textOf(shown) : QString(), shortcut);
    if (shown) {
        // The title's text ends at least the entry's spacing before the shortcut's begins.
        QQuickItem *row = shown->parentItem();
        // Takes the row's first child as the title text, so the title must stay first in the row's
        // layout.
        QQuickItem *titleText = row->childItems().constFirst();
        // contentWidth marks where the painted text ends rather than the item's edge. With the
        // title at scene x 10 and contentWidth 80, the title ends at 90, and a shortcut starting
        // at 100 passes if the row spacing is at most 10.
        const qreal titleEnd = titleText->mapToScene(QPointF(titleText->property("contentWidth").toReal(), 0)).x();
        const qreal shortcutStart = shown->mapToScene(QPointF(0, 0)).x();
        QVERIFY2(shortcutStart - titleEnd >= row->property("spacing").toReal(),
                 qPrintable(QStringLiteral("%1 px apart").arg(shortcutStart - titleEnd)));
        // The shortcut label is at least as wide as its text wants, so it is not squeezed.
        QVERIFY(shown->width() >= shown->implicitWidth());
    }
    // Only the Drop Mode row saves the command-menu screenshot, so it is written once per run.
    if (command == QLatin1String("dropModeCommand"))
        m_views->saveScreens("command-menu");
    m_views->key(Qt::Key_Escape);
    // Escape must close the menu, which removes its entries from the scene.
    QTRY_VERIFY(!m_views->item(command + "Item"));
}

void WindowViewsTest::menuOpensOnTheFirstClickAfterClosing_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("application menu, Escape") << "applicationMenu" << "quitCommandItem" << true;
    QTest::newRow("application menu, click elsewhere") << "applicationMenu" << "quitCommandItem" << false;
    QTest::newRow("command menu, Escape") << "commandsMenu" << "historyCommandItem" << true;
    QTest::newRow("command menu, click elsewhere") << "commandsMenu" << "historyCommandItem" << false;
}

// A menu closed without a choice opens again on the next click on its title, every time, and
// leaves the keyboard focus where it found it.
void WindowViewsTest::menuOpensOnTheFirstClickAfterClosing()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(bool, byEscape);
    startWindow();
    // Records the focused item before any menu opens; each round must hand focus back to this same
    // item.
    QQuickItem *focused = m_views->window()->activeFocusItem();
    QVERIFY(focused);
    // Three rounds catch a menu that opens on the first click after a close but not on later ones.
    for (int round = 0; round < 3; ++round) {
        m_views->openMenu(menu);
        QVERIFY2(waitForItem(entry), qPrintable(QStringLiteral("no menu after click %1").arg(round + 1)));
        if (byEscape)
            m_views->key(Qt::Key_Escape);
        else
            m_views->click(m_views->item("statusMessage"));
        QTRY_VERIFY(!m_views->item(entry));
        QCOMPARE(m_views->window()->activeFocusItem(), focused);
    }
}

// "Quit Korvane", chosen or by its key, ends the event loop the way SIGTERM does.
void WindowViewsTest::quitEndsTheEventLoop()
{
    startWindow();
    // Counts emissions of the engine's quit signal; the menu entry and Ctrl+Q must each add
    // exactly one.
    QSignalSpy quit(&m_views->engine(), &QQmlEngine::quit);
    m_views->openMenu("applicationMenu");
    m_views->click(waitForItem("quitCommandItem"));
    QTRY_COMPARE(quit.count(), 1);
    // Sent after the first quit was counted, so the second emission can only come from the
    // shortcut.
    m_views->key(Qt::Key_Q, Qt::ControlModifier);
    QTRY_COMPARE(quit.count(), 2);
}

void WindowViewsTest::dropScansTheFirstFileOnly()
{
    const QString first = m_controller->addApp("Zenthrop", QStringLiteral("com.zen.zenthrop"));
    const QString second = m_controller->addApp("Quillor", QStringLiteral("com.quill.quillor"));
    startWindow();
    // The window starts on the drop screen.
    QVERIFY(m_views->item("dropModeView"));

    auto *mime = new QMimeData;
    // The URLs are in order, first then second, and the scan must take the first one.
    mime->setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    // Returns true only if the window accepted the drag at enter.
    QVERIFY(dragAndDrop(m_views->window(), mime));
    QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::results);
    QTRY_VERIFY(!m_controller->model->isScanning());
    // Only the first URL is scanned: the result's bundle must be the first app's, not the
    // second's.
    QCOMPARE(m_controller->model->scanResult()->app().bundleIdentifier(), QStringLiteral("com.zen.zenthrop"));
    delete mime;
}

// Text that reads like a path and a remote URL are both refused at drag enter. Neither changes the
// mode from drop or starts a scan.
void WindowViewsTest::nonFileDragIsRefused()
{
    startWindow();
    QMimeData text;
    text.setText(QStringLiteral("/Applications/Zenthrop.app"));
    // dragAndDrop returns false when the enter is refused, so no drop is ever sent for these.
    QVERIFY(!dragAndDrop(m_views->window(), &text));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/Zenthrop.app"))});
    QVERIFY(!dragAndDrop(m_views->window(), &web));
    QCOMPARE(m_controller->model->mode(), KorvaneMode::drop);
    QVERIFY(!m_controller->model->isScanning());
}

void WindowViewsTest::dragOverTheScreenTargetsTheZone()
{
    startWindow();
    QQuickItem *icon = m_views->item("dropZoneAppIcon");
    // The icon's resting width, compared again after the drag leaves.
    QCOMPARE(icon->width(), 108.0);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(m_controller->fixture.applicationsPath() + "/Zenthrop.app")});
    // A corner of the screen, far from the dashed zone.
    QDragEnterEvent enter(QPoint(20, 120), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_views->window(), &enter);
    // The window accepts a local file URL even at a point outside the zone.
    QVERIFY(enter.isAccepted());
    // The icon grows from 108 to 118 wide while the drag is over the window, so the zone reacts to
    // drags away from itself.
    QTRY_COMPARE(icon->width(), 118.0);
    m_views->saveScreens("drop-targeted");
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(m_views->window(), &leave);
    // Leaving the window returns the icon to its resting width.
    QTRY_COMPARE(icon->width(), 108.0);
}

void WindowViewsTest::browserSearchAndClear()
{
    m_controller->addApp("Zenthrop", QStringLiteral("com.zen.zenthrop"));
    m_controller->addApp("Quillor", QStringLiteral("com.quill.quillor"));
    startWindow();
    m_views->click(m_views->item("browseButton"));
    QQuickItem *list = waitForItem("appList");
    // QTRY because the list count can settle after the browser appears; both added apps are
    // listed.
    QTRY_COMPARE(list->property("count").toInt(), 2);
    // No clear button is shown while the search is empty.
    QVERIFY(!m_views->item("clearSearchButton"));
    m_views->saveScreens("browser");

    QQuickItem *search = m_views->item("searchField");
    // The accessible name is read through the harness, not from the visible placeholder.
    QCOMPARE(ViewHarness::accessibleName(search), QStringLiteral("Search installed apps"));
    m_views->click(search);
    // A QByteArray built from a literal stops at the terminating null, so this sends five key
    // clicks through the window to the focused field.
    for (const char letter : QByteArray("quill"))
        QTest::keyClick(m_views->window(), letter);
    // The model's search text updates as each key arrives, so no wait is needed; the filtered
    // count may lag and uses QTRY.
    QCOMPARE(m_controller->model->searchText(), QStringLiteral("quill"));
    QTRY_COMPARE(list->property("count").toInt(), 1);

    // The clear button appears once there is text.
    m_views->click(waitForItem("clearSearchButton"));
    QCOMPARE(m_controller->model->searchText(), QString());
    // Clearing empties both the model's text and the field's own text.
    QCOMPARE(textOf(search), QString());
    // The field keeps the focus, and typing goes on in it.
    QVERIFY(search->hasActiveFocus());
    QTest::keyClick(m_views->window(), 'z');
    QCOMPARE(m_controller->model->searchText(), QStringLiteral("z"));
    // A second clear checks that focus survives repeated use, not just the first.
    m_views->click(waitForItem("clearSearchButton"));
    QVERIFY(search->hasActiveFocus());
    QTRY_COMPARE(list->property("count").toInt(), 2);
}

void WindowViewsTest::browserEmptyStates()
{
    // The listing waits at the gate, so the browser shows its loading state.
    m_controller->files->gatePath = m_controller->fixture.applicationsPath();
    // Starts the model and builds ViewHarness directly, since startWindow checks that inventory
    // loading has ended and the gate holds it running.
    m_controller->model->startUp();
    m_views = std::make_unique<ViewHarness>(*m_controller);
    m_controller->model->showAppBrowser();
    // Waits up to hangBoundMs for the listing to reach the gate. The loading text is then checked
    // while the listing is provably held, not during a race.
    QVERIFY(m_controller->files->gateReached.tryAcquire(1, hangBoundMs));
    QTRY_COMPARE(textOf(m_views->item("emptyStateText")), QStringLiteral("Loading installed apps..."));
    // Regular size in the list area, small in the toolbar; both drawn across their size.
    QVERIFY(drawnSide(waitForItem("inventoryLoadingIndicator")) >= 28);
    QVERIFY(drawnSide(waitForItem("busyIndicator")) >= 14);
    m_views->saveScreens("browser-loading");
    // Releasing the gate lets the listing finish. With no apps added, the browser ends on its
    // empty-state text.
    m_controller->files->gateRelease.release();
    QTRY_VERIFY(!m_controller->model->isInventoryLoading());
    QTRY_COMPARE(textOf(m_views->item("emptyStateText")), QStringLiteral("No apps found"));
    m_views->saveScreens("browser-empty");
}

void WindowViewsTest::rowClickSelectsThenScans()
{
    const QString app = m_controller->addApp("Zenthrop", QStringLiteral("com.zen.zenthrop"));
    m_controller->addApp("Quillor", QStringLiteral("com.quill.quillor"));
    startWindow();
    m_views->click(m_views->item("browseButton"));
    QQuickItem *row = waitForItem("appRow:com.zen.zenthrop");
    // One click both selects and scans: the mode moves to results and the selected bundle is the
    // clicked row's.
    m_views->click(row);
    QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::results);
    QCOMPARE(m_controller->model->selectedApp()->bundleIdentifier(), QStringLiteral("com.zen.zenthrop"));
    QTRY_VERIFY(!m_controller->model->isScanning());
    // The scan result's path equals the path addApp returned for the clicked app.
    QCOMPARE(m_controller->model->scanResult()->app().url().path(), app);
}

void WindowViewsTest::commandShortcuts()
{
    startWindow();
    m_views->key(Qt::Key_L, Qt::ControlModifier);
    QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::apps);
    m_views->key(Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::drop);

    // Ctrl+I is not the command; Ctrl+Shift+I reads everything again.
    const int probes = m_controller->fullDiskAccess->probes;
    m_views->key(Qt::Key_I, Qt::ControlModifier);
    // Gives a wrongly bound Ctrl+I 50 ms to act before the count is checked as unchanged.
    QTest::qWait(50);
    QCOMPARE(m_controller->fullDiskAccess->probes, probes);
    QVERIFY(!m_controller->model->isInventoryLoading());
    m_views->key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    // The refresh probes exactly once more.
    QTRY_COMPARE(m_controller->fullDiskAccess->probes, probes + 1);
}

void WindowViewsTest::commandShortcutsFromTheSettingsWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");
    // Modifiers are stored as int because the column type is int; the test casts them back to
    // Qt::KeyboardModifiers.
    const int ctrl = int(Qt::ControlModifier);
    // The effect names the check the test makes after the key, one branch per value.
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << "quit";
    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << ctrl << "apps";
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << ctrl << "drop";
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << "rescan";
    QTest::newRow("Ctrl+Shift+I") << int(Qt::Key_I) << (ctrl | int(Qt::ShiftModifier)) << "reload";
}

// The menu commands are the application's: their keys act with the settings window focused.
void WindowViewsTest::commandShortcutsFromTheSettingsWindow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);
    const QString app = m_controller->addApp("Zenthrop", QStringLiteral("com.zen.zenthrop"));
    startWindow();
    KorvaneViewModel &model = *m_controller->model;
    // For Ctrl+D the test first leaves drop mode, so reaching drop mode proves the key acted.
    if (effect == QLatin1String("drop"))
        model.showAppBrowser();
    // Ctrl+R needs a selected app; without one the rescan does nothing (see
    // rescanWithoutSelectionDoesNothing).
    if (effect == QLatin1String("rescan"))
        model.setSelectedApp(m_controller->record(app));
    QSignalSpy quit(&m_views->engine(), &QQmlEngine::quit);
    // Ctrl+Comma opens the settings window from the main window.
    m_views->key(Qt::Key_Comma, Qt::ControlModifier);
    QQuickWindow *settings = m_views->settingsWindow();
    QTRY_VERIFY(settings->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QTRY_VERIFY(m_views->settingsItem("settingsPanelView"));
    // The settings window must hold focus, so the next key is delivered there and not to the main
    // window.
    QTRY_COMPARE(QGuiApplication::focusWindow(), settings);
    // Read after the settings window has opened, because opening it probes too (see
    // settingsWindowProbesEachOpening).
    const int probes = m_controller->fullDiskAccess->probes;

    // The key goes straight to the settings window.
    QTest::keyClick(settings, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (effect == QLatin1String("quit"))
        QTRY_COMPARE(quit.count(), 1);
    else if (effect == QLatin1String("apps"))
        QTRY_COMPARE(model.mode(), KorvaneMode::apps);
    else if (effect == QLatin1String("drop"))
        QTRY_COMPARE(model.mode(), KorvaneMode::drop);
    else if (effect == QLatin1String("rescan"))
        QTRY_COMPARE(model.mode(), KorvaneMode::results);
    else
        QTRY_COMPARE(m_controller->fullDiskAccess->probes, probes + 1);
    // Quit is emitted for the quit row only; any other key emitting it fails here.
    QCOMPARE(quit.count(), effect == QLatin1String("quit") ? 1 : 0);
    // Waits for any scan or inventory reload the key started to finish before the window closes.
    QTRY_VERIFY(!model.isScanning() && !model.isInventoryLoading());
    settings->close();
}

// F10 opens the first menu of the menu bar, with the sheet shown too, whose entries the keys
// then choose; Escape closes it and leaves the focus where it was.
void WindowViewsTest::f10OpensTheFirstMenu()
{
    startWindow();
    QQuickItem *focused = m_views->window()->activeFocusItem();
    // F10 opens the application menu, recognised by its settings entry.
    m_views->key(Qt::Key_F10);
    QVERIFY(waitForItem("settingsCommandItem"));
    m_views->key(Qt::Key_Escape);
    QTRY_VERIFY(!m_views->item("settingsCommandItem"));
    // Escape returns focus to the item that had it before F10.
    QCOMPARE(m_views->window()->activeFocusItem(), focused);

    // Over the sheet as well; Escape then closes the menu only.
    m_views->command("leftoversCommand");
    QVERIFY(waitForItem("leftoversView"));
    // Waits for the leftovers scan the sheet starts, bounded by hangBoundMs, so the keys that
    // follow are not raced by it.
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isOrphanScanRunning(), hangBoundMs);
    m_views->key(Qt::Key_F10);
    QVERIFY(waitForItem("settingsCommandItem"));
    m_views->key(Qt::Key_Escape);
    QTRY_VERIFY(!m_views->item("settingsCommandItem"));
    // The first Escape closed only the menu; the sheet is still shown.
    QVERIFY(m_views->item("advancedSheetView"));
    m_views->key(Qt::Key_Escape);
    // The second Escape closes the sheet.
    QTRY_VERIFY(!m_views->item("advancedSheetView"));

    m_views->key(Qt::Key_F10);
    QVERIFY(waitForItem("settingsCommandItem"));
    m_views->key(Qt::Key_Down);
    // Down and Return pick the settings entry from the keyboard, which shows the settings window.
    m_views->key(Qt::Key_Return);
    QTRY_VERIFY(m_views->settingsWindow()->isVisible());
    m_views->settingsWindow()->close();
}

void WindowViewsTest::browserRowOpensFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    // Return, Enter and Space must each open the focused row.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// Tab into the browser's list, Down to the second row, then the key: that row is scanned.
void WindowViewsTest::browserRowOpensFromTheKeyboard()
{
    QFETCH(int, key);
    m_controller->addApp("Alpenrose", QStringLiteral("com.alpen.rose"));
    const QString second = m_controller->addApp("Brimwood", QStringLiteral("com.brim.wood"));
    startWindow();
    // Ctrl+L opens the browser, whose rows are listed in the order the test expects: Alpenrose
    // first, Brimwood second.
    m_views->key(Qt::Key_L, Qt::ControlModifier);
    QQuickItem *first = waitForItem("appRow:com.alpen.rose");
    // Tabs focus onto the first row, which must be reachable by Tab from the window's starting
    // focus.
    QVERIFY(m_views->tabTo(first));
    m_views->key(Qt::Key_Down);
    // Down moves focus to the next row, not just the list's current index.
    QVERIFY(m_views->item("appRow:com.brim.wood")->hasActiveFocus());
    m_views->key(Qt::Key(key));
    QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::results);
    QCOMPARE(m_controller->model->selectedApp()->bundleIdentifier(), QStringLiteral("com.brim.wood"));
    QTRY_VERIFY(!m_controller->model->isScanning());
    // The scanned path is the one addApp returned for the second app.
    QCOMPARE(m_controller->model->scanResult()->app().url().path(), second);
}

void WindowViewsTest::longListsReachEveryRow_data()
{
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("list");
    // -1 marks the app browser, which is not an AdvancedDestination; other rows hold a
    // destination's int value.
    QTest::newRow("browser") << -1 << "appList";
    QTest::newRow("inventory") << int(AdvancedDestination::inventory) << "inventoryList";
}

// Tab reaches the list's current row; End, Page Up and Home move the focus with the current
// row, which stays in view and shows its ring.
void WindowViewsTest::longListsReachEveryRow()
{
    QFETCH(int, destination);
    QFETCH(QString, list);
    // arg(app, 2, 10, '0') pads to two digits, so the names run App 01 through App 25 and
    // alphabetical and numeric order agree.
    for (int app = 1; app <= 25; ++app)
        m_controller->addApp(QStringLiteral("App %1").arg(app, 2, 10, QLatin1Char('0')),
                             QStringLiteral("com.example.app%1").arg(app));
    startWindow();
    if (destination < 0)
        m_controller->model->showAppBrowser();
    else
        m_controller->model->showAdvanced(AdvancedDestination(destination));
    QQuickItem *view = waitForItem(list);
    QVERIFY(view);
    QTRY_COMPARE(view->property("count").toInt(), 25);
    // Reads currentItem anew on each call, since each key changes which delegate is current.
    const auto current = [view] { return view->property("currentItem").value<QQuickItem *>(); };
    QVERIFY(m_views->tabTo(current()));
    // Tab lands on the list's current row, which starts at index 0.
    QCOMPARE(view->property("currentIndex").toInt(), 0);
    // The list has laid out its rows.
    QTRY_VERIFY(view->property("contentHeight").toReal() > view->height());
    // Each pair gives an expected index, or -1 when the index need only go down. End goes to 24,
    // Page Up and Up each lower the index, and Home returns to 0.
    for (const auto &[key, index] : {std::pair{Qt::Key_End, 24}, std::pair{Qt::Key_PageUp, -1},
                                     std::pair{Qt::Key_Up, -1}, std::pair{Qt::Key_Home, 0}}) {
        const int before = view->property("currentIndex").toInt();
        m_views->key(key);
        const int now = view->property("currentIndex").toInt();
        // For -1 the check is relative to the index read before the key, e.g. Page Up from 24
        // passes on any lower index.
        if (index >= 0)
            QCOMPARE(now, index);
        else
            QVERIFY(now < before);
        // Focus follows the current row, so keys keep acting on it.
        QVERIFY(current()->hasActiveFocus());
        QVERIFY2(insideView(current(), view), qPrintable(QStringLiteral("row %1 outside the list").arg(now)));
        // The ring is searched for below the current row by object name; it must exist and be
        // visible after each key.
        auto *ring = current()->findChild<QQuickItem *>(QStringLiteral("focusRing"));
        QVERIFY2(ring && ring->isVisible(), qPrintable(QStringLiteral("row %1 without its ring").arg(now)));
    }
    // The data tag names the screenshot, e.g. "focus-browser-row".
    m_views->saveScreens(QStringLiteral("focus-") + QTest::currentDataTag() + QStringLiteral("-row"));
}

void WindowViewsTest::rescanWithoutSelectionDoesNothing()
{
    startWindow();
    QVERIFY(!m_controller->model->selectedApp());
    // Ctrl+R with nothing selected.
    m_views->key(Qt::Key_R, Qt::ControlModifier);
    // Gives a wrong reaction 50 ms to show before mode, scanning and results are checked
    // unchanged.
    QTest::qWait(50);
    QCOMPARE(m_controller->model->mode(), KorvaneMode::drop);
    QVERIFY(!m_controller->model->isScanning());
    QVERIFY(!m_controller->model->scanResult());
}

void WindowViewsTest::settingsSwitches()
{
    const QString app = m_controller->addApp("Zenthrop", QStringLiteral("com.zen.zenthrop"));
    startWindow();
    m_controller->model->showAdvanced(AdvancedDestination::settings);
    QQuickItem *homebrew = waitForItem("homebrewSwitch");
    QQuickItem *diagnostics = waitForItem("diagnosticsSwitch");
    // Starting states: the homebrew switch is on and the diagnostics switch off.
    QVERIFY(homebrew->property("checked").toBool());
    QVERIFY(!diagnostics->property("checked").toBool());

    // Diagnostics: saved, nothing else.
    m_views->click(diagnostics);
    // Turning diagnostics on saves the setting without starting a scan or leaving drop mode.
    QTRY_VERIFY(m_controller->model->settings().telemetryEnabled);
    QVERIFY(diagnostics->property("checked").toBool());
    QVERIFY(!m_controller->model->isScanning());
    QCOMPARE(m_controller->model->mode(), KorvaneMode::drop);

    // Homebrew with an application selected: saved, then that application is scanned.
    m_controller->model->setSelectedApp(m_controller->record(app));
    m_views->click(homebrew);
    // The setting is saved by the time the click returns, so no QTRY is needed.
    QVERIFY(!m_controller->model->settings().homebrewIntegrationEnabled);
    QVERIFY(!homebrew->property("checked").toBool());
    // The toggle moved the window to results for the selected app.
    QCOMPARE(m_controller->model->mode(), KorvaneMode::results);
    QTRY_VERIFY(!m_controller->model->isScanning());

    // Smart Delete goes through the login item.
    QQuickItem *smartDelete = waitForItem("smartDeleteSwitch");
    // Makes the stub report enabled after registering, so the switch can show on.
    m_controller->smartDelete->afterRegister = SmartDeleteServiceStatus::enabled;
    m_views->click(smartDelete);
    // One click registers once with the login item.
    QCOMPARE(m_controller->smartDelete->registrations, 1);
    QVERIFY(m_controller->model->settings().smartDeleteEnabled);
    QVERIFY(smartDelete->property("checked").toBool());
}

void WindowViewsTest::settingsDisabledStates_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("needsInstall") << int(SmartDeleteServiceStatus::needsInstall) << false
                                  << "Move Korvane to Applications and reopen to enable Smart Delete.";
    QTest::newRow("notFound") << int(SmartDeleteServiceStatus::notFound) << false
                              << "This build does not include the Smart Delete helper.";
    QTest::newRow("requiresApproval") << int(SmartDeleteServiceStatus::requiresApproval) << true
                                      << "Approve Korvane in System Settings > General > Login Items & Background Items.";
}

void WindowViewsTest::settingsDisabledStates()
{
    QFETCH(int, status);
    QFETCH(bool, enabled);
    QFETCH(QString, sentence);
    // The status was stored as an int in the data table and is cast back here.
    m_controller->smartDelete->current = SmartDeleteServiceStatus::Case(status);
    // With the probe answer unknown, the full-disk-access label shows its unable-to-verify text.
    m_controller->fullDiskAccess->answer = FullDiskAccessStatus::unknown;
    startWindow();
    m_controller->model->showAdvanced(AdvancedDestination::settings);
    QQuickItem *smartDelete = waitForItem("smartDeleteSwitch");
    // The switch is disabled for needsInstall and notFound and enabled for requiresApproval.
    QCOMPARE(smartDelete->isEnabled(), enabled);
    // The switch shows the stored setting, and that setting is on only in the requiresApproval
    // row.
    QCOMPARE(smartDelete->property("checked").toBool(), m_controller->model->settings().smartDeleteEnabled);
    QCOMPARE(smartDelete->property("checked").toBool(), status == SmartDeleteServiceStatus::requiresApproval);
    QCOMPARE(textOf(m_views->item("smartDeleteStatusLabelText")), sentence);
    QCOMPARE(textOf(m_views->item("fullDiskAccessLabelText")), QStringLiteral("Full Disk Access: Unable to verify"));
    QCOMPARE(textOf(m_views->item("fullDiskAccessSentence")),
             QStringLiteral("macOS does not provide a direct permission query, and no reliable protected probe "
                            "was available."));
    // The homebrew switch stays enabled whatever the Smart Delete status.
    QCOMPARE(m_views->item("homebrewSwitch")->isEnabled(), true);
    m_views->saveScreens(QStringLiteral("settings-") + QTest::currentDataTag());
}

void WindowViewsTest::settingsWindowProbesEachOpening()
{
    startWindow();
    const int probes = m_controller->fullDiskAccess->probes;
    // After opening number n the probe count must be the starting count plus n, so each opening
    // probes exactly once.
    for (int opening = 1; opening <= 2; ++opening) {
        m_views->command("settingsCommand");
        QQuickWindow *settings = m_views->settingsWindow();
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        QTRY_VERIFY(m_views->settingsItem("settingsPanelView"));
        QCOMPARE(m_controller->fullDiskAccess->probes, probes + opening);
        // The settings window is 560 wide on each opening.
        QCOMPARE(settings->width(), 560);
        if (opening == 1) {
            // Only the first opening waits for exposure and saves a screenshot.
            QVERIFY(QTest::qWaitForWindowExposed(settings));
            m_views->saveScreens("settings-window", settings);
        }
        // Closing hides the window so the next pass can open it again through the command.
        settings->close();
    }
}

void WindowViewsTest::settingsWindowClosesFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Escape and Ctrl+W must each hide the settings window.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

void WindowViewsTest::settingsWindowClosesFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    startWindow();
    m_views->key(Qt::Key_Comma, Qt::ControlModifier);
    QQuickWindow *settings = m_views->settingsWindow();
    QTRY_VERIFY(settings->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QTest::keyClick(settings, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!settings->isVisible());
    // Only the settings window closes; the main window stays visible.
    QVERIFY(m_views->window()->isVisible());
}

void WindowViewsTest::focusRingAfterTab_data()
{
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("control");
    // -1 means the drop screen and -2 the app browser; other rows hold an AdvancedDestination's
    // int value.
    const int drop = -1;
    const int browser = -2;
    QTest::newRow("toolbarSymbolButton") << drop << "browseButton";
    QTest::newRow("browserRow") << browser << "appRow:com.zen.zenthrop";
    QTest::newRow("searchField") << browser << "searchField";
    QTest::newRow("switch") << int(AdvancedDestination::settings) << "diagnosticsSwitch";
    QTest::newRow("sheetCloseButton") << int(AdvancedDestination::settings) << "closeSheetButton";
}

void WindowViewsTest::focusRingAfterTab()
{
    QFETCH(int, destination);
    QFETCH(QString, control);
    m_controller->addApp("Zenthrop", QStringLiteral("com.zen.zenthrop"));
    startWindow();
    // The drop screen needs no call, since the window starts there.
    if (destination == -2)
        m_controller->model->showAppBrowser();
    else if (destination >= 0)
        m_controller->model->showAdvanced(AdvancedDestination(destination));
    QQuickItem *item = waitForItem(control);
    QVERIFY(item);
    // Away from the control that the screen gave the focus.
    if (item->hasActiveFocus())
        m_views->key(Qt::Key_Tab);
    // Gives the window 150 ms to settle before the ring-free image is grabbed.
    QTest::qWait(150);
    const QImage before = m_views->window()->grabWindow();
    QVERIFY(m_views->tabTo(item));
    // The harness compares the window after Tab with the image taken before, so the ring must
    // change the drawn pixels.
    QVERIFY(m_views->focusRingDrawn(item, before));
    m_views->saveScreens(QStringLiteral("focus-") + QTest::currentDataTag());
}

void WindowViewsTest::newScreenTakesTheFocus_data()
{
    QTest::addColumn<bool>("fromBrowser");
    QTest::addColumn<QString>("input"); // a key, or "click:" and the control's name
    QTest::addColumn<QString>("focused");
    // Whether the focus ring must be visible: true when a key brought the screen, false for a
    // click.
    QTest::addColumn<bool>("ring");
    QTest::newRow("Ctrl+L") << false << "Ctrl+L" << "searchField" << true;
    QTest::newRow("Space on Choose") << false << "Space" << "searchField" << true;
    QTest::newRow("click on Browse") << false << "click:browseButton" << "searchField" << true;
    QTest::newRow("Ctrl+D") << true << "Ctrl+D" << "chooseInstalledAppsButton" << true;
    QTest::newRow("click on Home") << true << "click:homeButton" << "chooseInstalledAppsButton" << false;
}

// The screen that comes takes the focus on its first control, shown with its ring when a key
// brought it; the keys then act there.
void WindowViewsTest::newScreenTakesTheFocus()
{
    QFETCH(bool, fromBrowser);
    QFETCH(QString, input);
    QFETCH(QString, focused);
    QFETCH(bool, ring);
    m_controller->addApp("Tundra", QStringLiteral("com.tun.dra"));
    m_controller->addApp("Zenthrop", QStringLiteral("com.zen.zenthrop"));
    startWindow();
    if (fromBrowser) {
        m_controller->model->showAppBrowser();
        QVERIFY(waitForItem("appList"));
    } else {
        // Without a browser start, the drop screen's choose button holds focus from the start.
        QVERIFY(waitForItem("chooseInstalledAppsButton")->hasActiveFocus());
    }
    if (input.startsWith(QLatin1String("click:")))
        m_views->click(m_views->item(input.mid(6)));
    else
        QTest::keySequence(m_views->window(), QKeySequence(input));
    QQuickItem *control = waitForItem(focused);
    QVERIFY(control);
    QTRY_VERIFY(control->hasActiveFocus());
    // Walks from the control up through its parents, looking among each level's direct children,
    // and returns the first item named focusRing. The ring may be a sibling belonging to an
    // enclosing item rather than the control's own child.
    const QQuickItem *shownRing = [control]() -> QQuickItem * {
        for (QQuickItem *owner = control; owner; owner = owner->parentItem()) {
            for (QQuickItem *child : owner->childItems())
                if (child->objectName() == QLatin1String("focusRing"))
                    return child;
        }
        return nullptr;
    }();
    QVERIFY(shownRing);
    QCOMPARE(shownRing->isVisible(), ring);
    m_views->saveScreens(QStringLiteral("focus-new-screen-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));

    // Typing goes into the focused search field: "tun" matches Tundra and not Zenthrop, leaving
    // one row.
    if (focused == QLatin1String("searchField")) {
        for (const Qt::Key key : {Qt::Key_T, Qt::Key_U, Qt::Key_N})
            m_views->key(key);
        QCOMPARE(m_controller->model->searchText(), QStringLiteral("tun"));
        QTRY_COMPARE(waitForItem("appList")->property("count").toInt(), 1);
    } else {
        // Space on the focused choose button opens the app browser.
        m_views->key(Qt::Key_Space);
        QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::apps);
    }
}

void WindowViewsTest::closedPopupGivesTheFocusBack_data()
{
    QTest::addColumn<QString>("popup");
    QTest::addColumn<bool>("byKeys");
    // "more" opens the More menu, "sheet" goes from it into a sheet, and "commands" uses F10.
    // byKeys false closes by a click instead.
    QTest::newRow("More menu") << "more" << true;
    QTest::newRow("More menu, closed by a click") << "more" << false;
    QTest::newRow("sheet") << "sheet" << true;
    QTest::newRow("command menu") << "commands" << true;
}

// Closed from the keyboard, a popup leaves the control that had the focus with its ring;
// Space then acts on that control.
void WindowViewsTest::closedPopupGivesTheFocusBack()
{
    QFETCH(QString, popup);
    QFETCH(bool, byKeys);
    startWindow();
    // The command menu is opened with F10, so focus must return to the initially focused button;
    // for the others, the More button.
    QQuickItem *opener = popup == QLatin1String("commands") ? m_views->item("chooseInstalledAppsButton")
                                                            : m_views->item("moreButton");
    // The window starts with the focus on the drop screen's button, without its ring.
    QTRY_VERIFY(m_views->item("chooseInstalledAppsButton")->hasActiveFocus());
    QTest::qWait(150);
    // Grabbed before any keyboard move, so it shows the window without a ring.
    const QImage before = m_views->window()->grabWindow();
    if (popup != QLatin1String("commands"))
        QVERIFY(m_views->tabTo(opener));
    if (popup == QLatin1String("commands")) {
        m_views->key(Qt::Key_F10);
        QVERIFY(waitForItem("settingsCommandItem"));
        m_views->key(Qt::Key_Escape);
        QTRY_VERIFY(!m_views->item("settingsCommandItem"));
    } else {
        // Space opens the More menu from the focused button.
        m_views->key(Qt::Key_Space);
        QVERIFY(waitForItem("moreLeftoversItem"));
        if (popup == QLatin1String("sheet")) {
            m_views->key(Qt::Key_Down);
            // Down then Return opens a sheet from the menu, which the test then waits for as the
            // Leftovers view.
            m_views->key(Qt::Key_Return);
            QTRY_VERIFY(waitForItem("leftoversView"));
            // Waits for the leftovers scan the sheet starts before Escape closes it.
            QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isOrphanScanRunning(), hangBoundMs);
            m_views->key(Qt::Key_Escape);
            QTRY_VERIFY(!m_views->item("advancedSheetView"));
        } else if (byKeys) {
            m_views->key(Qt::Key_Escape);
        } else {
            // A click on the drop zone closes the menu without a choice.
            m_views->click(m_views->item("dropZone"));
        }
        QTRY_VERIFY(!m_views->item("moreLeftoversItem"));
    }
    QTRY_VERIFY(opener->hasActiveFocus());
    // visualFocus is true only when the popup was closed by keys; after a click the opener has
    // focus but shows no ring.
    QCOMPARE(opener->property("visualFocus").toBool(), byKeys);
    if (byKeys) {
        QVERIFY(m_views->focusRingDrawn(opener, before));
        m_views->saveScreens(QStringLiteral("focus-after-") + popup);
    }
    // Space acts on the opener with returned focus, either opening the browser or reopening the
    // More menu.
    m_views->key(Qt::Key_Space);
    if (popup == QLatin1String("commands"))
        QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::apps);
    else
        QVERIFY(waitForItem("moreLeftoversItem"));
}

// The ring of a focused push button stands out from the window by 3:1 at least, in both
// palettes, as drawn.
void WindowViewsTest::pushButtonFocusStandsOut()
{
    startWindow();
    QQuickItem *button = waitForItem("chooseInstalledAppsButton");
    QQuickItem *ring = nullptr;
    for (QQuickItem *child : button->childItems())
        ring = child->objectName() == QLatin1String("focusRing") ? child : ring;
    QVERIFY(ring);
    for (const bool dark : {false, true}) {
        // usePalette switches the application palette between light and dark.
        ViewHarness::usePalette(dark);
        // Tab away first so tabTo arrives at the button by keyboard and its ring shows.
        m_views->key(Qt::Key_Tab);
        QVERIFY(m_views->tabTo(button));
        QVERIFY(ring->isVisible());
        // Lets drawing catch up with the palette and focus change before the grab.
        QTest::qWait(100);
        const QImage image = m_views->window()->grabWindow();
        // The ring's scene rectangle, rounded to pixels, fixes where to sample.
        const QRect area = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())).toRect();
        const int y = area.center().y();
        // Three pixels left of the ring, at its vertical centre, must be the bare window colour of
        // the current palette.
        const QColor window = image.pixelColor(area.left() - 3, y);
        QCOMPARE(window, QGuiApplication::palette().color(QPalette::Window));
        // The ring's stroke is two pixels wide, its outer one perhaps blended.
        double best = 0;
        // Samples the ring's first three columns and keeps the best contrast, so a blended outer
        // pixel cannot fail the test alone.
        for (int x = area.left(); x < area.left() + 3; ++x)
            best = qMax(best, ViewHarness::contrast(image.pixelColor(x, y), window));
        // Passes at a ratio of 3.0 or more, e.g. 2.8 fails and 3.4 passes; the message gives the
        // palette and the best ratio.
        QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("%1 palette: %2:1").arg(dark ? "dark" : "light").arg(best)));
    }
    // Restores the light palette so later tests do not run in dark.
    ViewHarness::usePalette(false);
}

// Builds the test's main with a QGuiApplication, which the QML windows need.
KORVANE_TEST_MAIN_WITH_APPLICATION(QGuiApplication, WindowViewsTest)
#include "tst_windowviews.moc"
