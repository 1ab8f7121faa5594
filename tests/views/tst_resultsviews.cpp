/*
 * Tests the results, success and cleanup-issue screens of the real window, over a controller
 * harness whose fixtures place an app and its Library leftovers. Each test scans, then drives the
 * screens with clicks and keys and checks both the view model and what the window shows. init
 * empties the Trash folder and the history file and builds a new controller; cleanup drops the
 * views before the controller and waits for background work, so no run outlives its test. The
 * helpers build on each other: scanTool adds Tool and starts the window; candidateRow scrolls a
 * row into view before looking for it; selectOnly and removeSelected give a known selection and a
 * finished run.
 */
#include "KorvaneTestMain.h"
#include "SampleRecords.h"
#include "ViewHarness.h"

#include "controller/CandidateRows.h"
#include "store/HistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QAccessible>
#include <QPalette>
#include <QQuickItem>
#include <QTest>
#include <QThreadPool>

namespace {

// Tool's bundle identifier, also the folder and file name of every leftover addTool creates.
const QString toolIdentifier = QStringLiteral("com.example.tool");

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

QString idOf(const QString &path)
{
    // Candidate ids are standardized local paths; rows and entries carry this id after their
    // "candidateRow:" or "candidateEntry:" prefix.
    return FileCandidate::standardizedPath(QUrl::fromLocalFile(path));
}

QString trashPath()
{
    // Under the test's home; init deletes it so entry counts start from zero.
    return QDir::homePath() + QStringLiteral("/.Trash");
}

QStringList trashEntries()
{
    // Hidden entries count too, and the names are sorted, so each list is the same across calls.
    return QDir(trashPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The visible item of that name at or below `root`.
QQuickItem *below(QQuickItem *root, const QString &objectName)
{
    // An invisible item hides its whole subtree: nothing below it is found, even when visible
    // itself.
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    // Depth-first in child order; the first match wins.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = below(child, objectName))
            return found;
    }
    return nullptr;
}

bool drainBackgroundWork()
{
    // Waits up to hangBoundMs for the global thread pool; false when work is still running after
    // that.
    const bool done = QThreadPool::globalInstance()->waitForDone(hangBoundMs);
    // Delivers results that finished work queued for the main thread, so the model sees them
    // before the caller checks.
    QCoreApplication::processEvents();
    return done;
}

// Whether the item lies whole inside the part of the list that shows.
bool insideView(QQuickItem *item, QQuickItem *list)
{
    // One pixel of slack on each side absorbs fractional positions, e.g. a row ending at 300.4 in
    // a list ending at 300 still counts as inside.
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).adjusted(-1, -1, 1, 1);
    return shown.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
}

// The candidate id of the row holding the keyboard focus, or an empty text.
QString focusedCandidate(QQuickWindow *window)
{
    const QString prefix = QStringLiteral("candidateEntry:");
    // Walks up from the focused item, which may be a child such as the reveal button, to the first
    // ancestor named as an entry.
    for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
        if (item->objectName().startsWith(prefix))
            return item->objectName().mid(prefix.size());
    }
    return {};
}

// The leftovers of Tool in the user's Library, by a short name.
struct ToolLeftovers {
    // Filled by addTool with the top path of each leftover, the path its candidate carries.
    QString preferences, caches, logs, httpStorage, savedState, webKit, support, container;
};

} // namespace

class ResultsViewsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void waitingThenNoResultThenList();
    void systemAppBundleIsLocked();
    void candidateRowShowsItsFlags_data();
    void candidateRowShowsItsFlags();
    void checkboxesWriteThroughTheController();
    void focusRingsOfTheRowControls();
    void tabKeepsTheFocusInView();
    void listKeysMoveTheFocusedRow_data();
    void listKeysMoveTheFocusedRow();
    void listKeysElsewhereLeaveTheListAlone();
    void spaceTogglesTheFocusedRow();
    void clickMakesTheRowCurrent_data();
    void clickMakesTheRowCurrent();
    void rowControlsShowTheirOwnToolTips();
    void defaultButtonsShowTheFocus_data();
    void defaultButtonsShowTheFocus();
    void defaultButtonLooksItsOwn();
    void keysAloneFromBrowserToTheEnd_data();
    void keysAloneFromBrowserToTheEnd();
    void issueListIsAKeyboardList();
    void reviewBadgeReadsInBothPalettes();

    void successTitles_data();
    void successTitles();
    void issueSummary_data();
    void issueSummary();
    void automationWinsOverTheBundleFailure();
    void fullDiskAccessSentenceFollowsTheStatus();
    void screensWithoutASession_data();
    void screensWithoutASession();

    void wholeRoad();

private:
    void startWindow();
    // Tool.app with its leftovers; scanned through the browser.
    void scanTool();
    // Tool.app with its leftovers.
    void addTool();
    // Many.app with more leftovers than the list shows at once; scanned.
    void scanMany();
    // The index in the result of the row that holds the keyboard focus, or -1.
    int focusedIndex() const;
    QQuickItem *waitForItem(const QString &objectName);
    // The row of the candidate at `path`, scrolled into view.
    QQuickItem *candidateRow(const QString &path);
    // "None", then a click on the checkbox of each path.
    void selectOnly(const QStringList &paths);
    // Clicks "Remove" and waits for the run's end.
    void removeSelected();

    // A new controller for every test, from init; the views exist only once a test starts the
    // window.
    std::unique_ptr<ControllerHarness> m_controller;
    std::unique_ptr<ViewHarness> m_views;
    // Tool.app's path as addApp returns it; it is itself a candidate.
    QString m_bundle;
    ToolLeftovers m_leftovers;
};

void ResultsViewsTest::init()
{
    QDir(trashPath()).removeRecursively();
    QFile::remove(HistoryStore(FileManager::defaultManager()).filePath());
    m_controller = std::make_unique<ControllerHarness>();
}

void ResultsViewsTest::cleanup()
{
    // Views go first: the harness holds a reference to the controller.
    m_views.reset();
    m_controller.reset();
    // A run still working after hangBoundMs fails the test here instead of spilling into the next
    // one.
    QVERIFY(drainBackgroundWork());
}

void ResultsViewsTest::startWindow()
{
    m_views = ViewHarness::started(*m_controller);
    // started returns null when the window did not load; the inventory must have finished loading
    // before any browsing.
    QVERIFY(m_views && !m_controller->model->isInventoryLoading());
}

QQuickItem *ResultsViewsTest::waitForItem(const QString &objectName)
{
    return m_views->waitForItem(objectName);
}

void ResultsViewsTest::scanTool()
{
    addTool();
    startWindow();
    // Clicking the app's row in the browser starts the scan, as a user would.
    m_views->click(m_views->item("browseButton"));
    m_views->click(waitForItem("appRow:" + toolIdentifier));
    QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::results);
    // Scans touch the file system in the background, hence the longer bound.
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isScanning(), hangBoundMs);
    QVERIFY(m_controller->model->scanResult());
}

void ResultsViewsTest::addTool()
{
    const TreeBuilder &library = m_controller->fixture.userLibrary();
    const QString id = toolIdentifier;
    library.file("Preferences/" + id + ".plist", "prefs");
    // The cache file alone has real size: 9000 bytes.
    library.file("Caches/" + id + "/cache.db", QByteArray(9000, 'c'));
    library.file("Logs/" + id + "/tool.log", "log");
    library.file("HTTPStorages/" + id + "/store", "http");
    library.file("Saved Application State/" + id + ".savedState/windows.plist", "state");
    library.file("WebKit/" + id + "/store", "web");
    library.file("Application Support/" + id + "/data", "support");
    // The container holds a nested Data/Library tree; such containers are emptied rather than
    // moved (see wholeRoad).
    library.file("Containers/" + id + "/Data/Library/file", "contained");
    // The preferences and saved-state entries are the plist file and the .savedState folder
    // themselves; the others are the identifier's folder.
    m_leftovers = {library.path("Preferences/" + id + ".plist"), library.path("Caches/" + id),
                   library.path("Logs/" + id), library.path("HTTPStorages/" + id),
                   library.path("Saved Application State/" + id + ".savedState"), library.path("WebKit/" + id),
                   library.path("Application Support/" + id), library.path("Containers/" + id)};
    // The app is added after its leftovers, so the scan finds them all.
    m_bundle = m_controller->addApp(QStringLiteral("Tool"), toolIdentifier);
}

void ResultsViewsTest::scanMany()
{
    const QString identifier = QStringLiteral("com.example.many");
    m_controller->fixture.addLeftovers(identifier, QStringLiteral("Many"));
    const QString bundle = m_controller->addApp(QStringLiteral("Many"), identifier);
    startWindow();
    // Scanned straight through the model, skipping the browser.
    m_controller->model->scan(m_controller->record(bundle));
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isScanning(), hangBoundMs);
    QVERIFY(m_controller->model->scanResult());
    // At least 20 rows, enough for the list to scroll and for paging keys to move more than one
    // row.
    QVERIFY(m_controller->model->candidatesModel()->rows().size() >= 20);
    QVERIFY(waitForItem("candidateList"));
}

int ResultsViewsTest::focusedIndex() const
{
    const QString id = focusedCandidate(m_views->window());
    const QList<FileCandidate> &rows = m_controller->model->candidatesModel()->rows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const FileCandidate &c) { return c.id() == id; });
    // -1 both when no entry holds the focus and when the focused id matches no row of the model.
    return id.isEmpty() || found == rows.end() ? -1 : int(found - rows.begin());
}

QQuickItem *ResultsViewsTest::candidateRow(const QString &path)
{
    const QString id = idOf(path);
    QQuickItem *list = m_views->item("candidateList");
    const QList<FileCandidate> &rows = m_controller->model->candidatesModel()->rows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const FileCandidate &c) { return c.id() == id; });
    if (!list || found == rows.end()) {
        qWarning("no candidate %s", qPrintable(id));
        return nullptr;
    }
    // The list only creates delegates near its view, so the row must be scrolled to before it can
    // be found.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(found - rows.begin())), Q_ARG(int, 4)); // ListView.Contain
    return waitForItem("candidateRow:" + id);
}

void ResultsViewsTest::selectOnly(const QStringList &paths)
{
    // Clearing first means the final size check counts only the clicked paths; a path given twice
    // would toggle back off and fail it.
    m_views->click(m_views->item("noneButton"));
    QTRY_VERIFY(m_controller->model->selectedCandidateIDs().isEmpty());
    for (const QString &path : paths) {
        QQuickItem *row = candidateRow(path);
        QVERIFY(row);
        m_views->click(below(row, "candidateCheckBox"));
        // Each click goes through the controller asynchronously, so the test waits before the next
        // click.
        QTRY_VERIFY(m_controller->model->selectedCandidateIDs().contains(idOf(path)));
    }
    QCOMPARE(m_controller->model->selectedCandidateIDs().size(), paths.size());
}

void ResultsViewsTest::removeSelected()
{
    m_views->click(m_views->item("removeButton"));
    // The run itself, then any work it queued on the thread pool.
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isCleanupRunning(), hangBoundMs);
    QVERIFY(drainBackgroundWork());
}

// Results screen.

void ResultsViewsTest::waitingThenNoResultThenList()
{
    // Only the app, without addTool's leftovers: just one preferences file is created below.
    const QString bundle = m_controller->addApp(QStringLiteral("Tool"), toolIdentifier);
    // Only the scan looks at the preferences file: holding it holds the scan.
    const QString preferences = m_controller->fixture.userLibrary().file("Preferences/" + toolIdentifier + ".plist", "p");
    startWindow();
    // The fake file layer holds any access to this path until gateRelease is released, signalling
    // gateReached when it is hit.
    m_controller->files->gatePath = preferences;
    m_controller->model->setSelectedApp(m_controller->record(bundle));
    m_controller->model->scan(m_controller->record(bundle));
    // Once the gate is reached the scan is stuck, so the scanning screen stays steady for the
    // checks below.
    QVERIFY(m_controller->files->gateReached.tryAcquire(1, hangBoundMs));

    QCOMPARE(textOf(waitForItem("scanningText")), QStringLiteral("Scanning Tool..."));
    QCOMPARE(textOf(m_views->item("resultTitle")), QStringLiteral("Scanning Tool"));
    QCOMPARE(textOf(m_views->item("resultSizeText")), QStringLiteral("Working..."));
    QVERIFY(m_views->item("cancelScanButton"));
    QVERIFY(!m_views->item("removeButton"));
    // The indicator must really be drawn at least 40 pixels in each direction, not merely exist.
    const QRect indicator = ViewHarness::drawnBounds(m_views->item("scanningIndicator"));
    QVERIFY(qMin(indicator.width(), indicator.height()) >= 40);
    QVERIFY(!m_views->item("resultsSelectionControls"));
    m_views->saveScreens("results-scanning");

    // Cancelling before releasing the gate makes the scan end as cancelled, which leads to the
    // no-result state.
    m_views->click(m_views->item("cancelScanButton"));
    // Without this release the scan's worker would stay blocked on the gate.
    m_controller->files->gateRelease.release();
    QTRY_VERIFY(!m_controller->model->isScanning());
    QVERIFY(waitForItem("noResultState"));
    QVERIFY(!m_views->item("resultsSelectionControls"));
    QCOMPARE(textOf(m_views->item("resultTitle")), m_controller->model->resultTitle());
    m_views->saveScreens("results-no-result");

    m_controller->model->scan(m_controller->record(bundle));
    QTRY_VERIFY(!m_controller->model->isScanning());
    QVERIFY(waitForItem("candidateList"));
    QVERIFY(m_views->item("resultsSelectionControls"));
    QCOMPARE(textOf(m_views->item("resultTitle")), m_controller->model->resultTitle());
    QCOMPARE(textOf(m_views->item("resultSizeText")), m_controller->model->resultSizeText());

    // Escape is "Cancel": back to the drop screen.
    m_views->key(Qt::Key_Escape);
    QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::drop);
}

// A system application's bundle is blocked and to review: locked, tinted, no badge, and
// nothing to remove; Return on the disabled "Remove" does nothing.
void ResultsViewsTest::systemAppBundleIsLocked()
{
    const QString bundle = m_controller->addApp(QStringLiteral("Tool"), QStringLiteral("com.apple.tool"));
    startWindow();
    m_controller->model->scan(m_controller->record(bundle));
    QTRY_VERIFY(!m_controller->model->isScanning());
    QVERIFY(m_controller->model->scanResult());
    QQuickItem *row = waitForItem("candidateRow:" + idOf(bundle));
    QVERIFY(row);
    QVERIFY(below(row, "lockBadge"));
    QVERIFY(!below(row, "reviewBadge"));
    QVERIFY(!below(row, "candidateCheckBox")->isEnabled());
    // A visible row colour, alpha above 0, is the tint of a blocked row.
    QVERIFY(row->property("color").value<QColor>().alpha() > 0);
    QCOMPARE(textOf(below(row, "candidateName")), QStringLiteral("Tool"));
    m_views->saveScreens("results-system-app");

    // In the dark palette the disabled box stands out from the tinted row.
    ViewHarness::usePalette(true);
    // Gives the window time to repaint in the dark palette before it is grabbed.
    QTest::qWait(150);
    auto *indicator = below(row, "candidateCheckBox")->property("indicator").value<QQuickItem *>();
    QVERIFY(indicator);
    const QImage dark = m_views->window()->grabWindow();
    // The box is sampled at its centre, the row's tint six pixels in from its left edge, at mid
    // height.
    const QColor fill = dark.pixelColor(indicator->mapToScene(QPointF(indicator->width() / 2, indicator->height() / 2)).toPoint());
    const QColor tint = dark.pixelColor(row->mapToScene(QPointF(6, row->height() / 2)).toPoint());
    // The sum of channel differences, e.g. 0x3a3a3a against 0x2c2c2c gives 14 × 3 = 42, passing
    // the bound of 30.
    const int contrast = qAbs(fill.red() - tint.red()) + qAbs(fill.green() - tint.green()) + qAbs(fill.blue() - tint.blue());
    QVERIFY2(contrast >= 30, qPrintable(QStringLiteral("box %1 on row %2").arg(fill.name(), tint.name())));
    // The crop reaches 60 pixels to the right to take in the box's surroundings; it is then saved
    // at four times its size.
    const QRect around = indicator->mapRectToScene(QRectF(0, 0, indicator->width(), indicator->height())).toAlignedRect().adjusted(-24, -24, 60, 24);
    QDir().mkpath(QStringLiteral(KORVANE_VIEW_SCREENS_DIR));
    dark.copy(around).scaled(around.size() * 4).save(QStringLiteral(KORVANE_VIEW_SCREENS_DIR "/results-blocked-checkbox-dark.png"));
    ViewHarness::usePalette(false);

    // The short waits give any queued selection change time to arrive before the selection is
    // checked.
    m_views->click(below(row, "candidateCheckBox"));
    QTest::qWait(50);
    QVERIFY(m_controller->model->selectedCandidateIDs().isEmpty());
    // Nor does Space on the focused row select it.
    QVERIFY(m_views->tabTo(row->parentItem()));
    m_views->key(Qt::Key_Space);
    QTest::qWait(50);
    QVERIFY(m_controller->model->selectedCandidateIDs().isEmpty());
    QQuickItem *remove = m_views->item("removeButton");
    // Remove stays disabled because the only candidate is blocked.
    QVERIFY(!remove->isEnabled());
    // Return would trigger the default button; with it disabled no run starts, no session is
    // recorded and the screen stays.
    m_views->key(Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(!m_controller->model->isCleanupRunning());
    QVERIFY(!m_controller->model->lastCleanupSession());
    QCOMPARE(m_controller->model->mode(), KorvaneMode::results);
}

void ResultsViewsTest::candidateRowShowsItsFlags_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownPath");
    QTest::addColumn<bool>("reviewBadge");

    const QString home = QDir::homePath();
    // The lock wins over review: a blocked item shows no review badge.
    QTest::newRow("blocked and to review: no badge") << "/System/Library/Foo.plist" << true << true << "Foo.plist"
                                                     << "/System/Library/Foo.plist" << false;
    QTest::newRow("to review") << home + "/Library/Group Containers/G.foo" << false << true << "G.foo"
                               << "~/Library/Group Containers/G.foo" << true;
    // Paths under the home folder are shown with "~"; an .app bundle is named without its
    // extension.
    QTest::newRow("application bundle") << home + "/Applications/Foo.app" << false << false << "Foo"
                                        << "~/Applications/Foo.app" << false;
    // The expected name keeps ".APP", unlike ".app" in the row above, and the path outside home
    // stays absolute.
    QTest::newRow("upper-case extension") << "/Applications/Foo.APP" << false << false << "Foo.APP"
                                          << "/Applications/Foo.APP" << false;
}

// One row over the fields the candidates' model gives it.
void ResultsViewsTest::candidateRowShowsItsFlags()
{
    QFETCH(QString, path);
    QFETCH(bool, blocked);
    QFETCH(bool, review);
    QFETCH(QString, name);
    QFETCH(QString, shownPath);
    QFETCH(bool, reviewBadge);

    startWindow();
    // The sample gives realistic fields; the copy below differs only in the blocked and review
    // flags of the row.
    const FileCandidate base = SampleRecords::candidate(path);
    const FileCandidate candidate(base.url(), base.category(), base.confidence(), base.evidence(), base.sizeBytes(),
                                  base.lastModified(), blocked, review);
    QVariantMap properties;
    // CandidateRows::fields builds the same fields the list hands its delegates; only the listed
    // keys become initial properties, with nothing selected.
    const QVariantMap fields = CandidateRows::fields(candidate, false, QDir::homePath());
    for (const char *key : {"candidateId", "name", "path", "abbreviatedPath", "sizeText", "helpText", "blocked",
                            "review", "selected", "record"})
        properties.insert(QString::fromLatin1(key), fields.value(QString::fromLatin1(key)));
    properties.insert(QStringLiteral("model"), QVariant::fromValue(m_controller->model.get()));

    QQmlEngine *engine = qmlEngine(m_views->window());
    QQmlComponent component(engine);
    // The row is built on its own from the view module, outside any list, in the window's engine.
    component.setData("import Korvane.Views\nRemovalCandidateRow {}", QUrl());
    // setParentItem below only places the row in the scene; the unique_ptr still owns and deletes
    // it.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *row = qobject_cast<QQuickItem *>(object.get());
    row->setParentItem(m_views->window()->contentItem());
    // Outside a list nothing sizes the row, so it is given a width for its layout.
    row->setWidth(700);

    QCOMPARE(textOf(below(row, "candidateName")), name);
    QCOMPARE(textOf(below(row, "candidatePath")), shownPath);
    QCOMPARE(bool(below(row, "reviewBadge")), reviewBadge);
    QCOMPARE(bool(below(row, "lockBadge")), blocked);
    QCOMPARE(ViewHarness::accessibleName(below(row, "revealButton")), "Reveal " + name + " in Finder");
    QCOMPARE(below(row, "candidateCheckBox")->isEnabled(), !blocked);
    // The background colour is tinted exactly when the item is blocked.
    QCOMPARE(row->property("color").value<QColor>().alpha() > 0, blocked);
    if (reviewBadge)
        QCOMPARE(below(row, "reviewBadge")->property("help").toString(),
                 QStringLiteral("Needs review because this may be shared, fuzzy-matched, or not uniquely owned by "
                                "this app."));
}

void ResultsViewsTest::checkboxesWriteThroughTheController()
{
    scanTool();
    KorvaneViewModel &model = *m_controller->model;
    m_views->saveScreens("results");
    // The scan preselects some candidates by default.
    QVERIFY(!model.selectedCandidateIDs().isEmpty());

    selectOnly({m_leftovers.caches});
    QQuickItem *box = below(candidateRow(m_leftovers.caches), "candidateCheckBox");
    QVERIFY(box->property("checked").toBool());
    QVERIFY(m_views->item("removeButton")->isEnabled());
    m_views->click(box);
    QTRY_VERIFY(model.selectedCandidateIDs().isEmpty());
    QVERIFY(!box->property("checked").toBool());
    QVERIFY(!m_views->item("removeButton")->isEnabled());

    // The set changed elsewhere: the row follows.
    model.selectAllRemovable();
    // Selection changed through the model rather than the row: the box must follow.
    QTRY_VERIFY(box->property("checked").toBool());
    m_views->click(m_views->item("noneButton"));
    QTRY_VERIFY(!box->property("checked").toBool());
    QCOMPARE(textOf(m_views->item("selectionSummary")), model.selectedItemSummary());

    // The fake revealer records every request; one reveal with the caches path is expected.
    m_views->click(below(candidateRow(m_leftovers.caches), "revealButton"));
    QCOMPARE(m_controller->revealer->revealed.size(), 1);
    QCOMPARE(m_controller->revealer->revealed.first().first().toLocalFile(), m_leftovers.caches);
}

// The list's current row and its reveal button are the list's stops in the Tab chain.
void ResultsViewsTest::focusRingsOfTheRowControls()
{
    scanTool();
    // Nothing selected: every box unticked, the Remove button disabled.
    m_views->click(m_views->item("noneButton"));
    QTRY_VERIFY(m_controller->model->selectedCandidateIDs().isEmpty());
    QVERIFY(!m_views->item("removeButton")->isEnabled());
    // The first row's entry is current right after the scan, so it is the list's Tab stop.
    QQuickItem *row = waitForItem("candidateEntry:" + m_controller->model->candidatesModel()->rows().first().id());
    QVERIFY(row);
    for (const QString &control : {QStringLiteral("row"), QStringLiteral("revealButton")}) {
        QQuickItem *item = control == QLatin1String("row") ? row : below(row, control);
        QVERIFY2(item, qPrintable(control));
        // Lets earlier repaints settle so the before picture shows neither control with a ring.
        QTest::qWait(150);
        const QImage before = m_views->window()->grabWindow();
        QVERIFY2(m_views->tabTo(item), qPrintable(control));
        QVERIFY2(m_views->focusRingDrawn(item, before), qPrintable(control));
        m_views->saveScreens("results-focus-" + control);
    }
}

// Tab, forwards and backwards, round the whole screen: in the list it reaches the current row
// and its controls only, and shows them inside the list, scrolled away from them before.
void ResultsViewsTest::tabKeepsTheFocusInView()
{
    scanMany();
    QQuickItem *list = m_views->item("candidateList");
    // `current` is the row index that must hold the focus whenever the focus is inside the list.
    const auto walk = [&](int current) {
        // The list is scrolled to its end first, so the current row starts out of view and must be
        // brought back into view by Tab.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        int inList = 0;
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            for (int press = 1; press <= 40; ++press) {
                m_views->key(key);
                QQuickItem *focused = m_views->window()->activeFocusItem();
                QVERIFY(focused);
                // Stops outside the list are passed over; only those inside it are checked.
                if (!list->isAncestorOf(focused))
                    continue;
                ++inList;
                QVERIFY2(insideView(focused, list),
                         qPrintable(QStringLiteral("press %1 of %2: %3 outside the list")
                                        .arg(press).arg(key == Qt::Key_Tab ? "Tab" : "Shift+Tab", focused->objectName())));
                QCOMPARE(focusedIndex(), current);
            }
        }
        // Forty presses each way round the screen reach the list's stops several times; fewer than
        // four means Tab skipped the list.
        QVERIFY(inList >= 4);
    };
    walk(0);
    // A failed QVERIFY inside the lambda only returns from the lambda, so the test has to stop
    // here itself.
    if (QTest::currentTestFailed())
        return;
    // Rows that were current before are no stops any more.
    QQuickItem *entry = waitForItem("candidateEntry:" + m_controller->model->candidatesModel()->rows().first().id());
    QVERIFY(entry);
    QVERIFY(m_views->tabTo(entry));
    // Three Down presses make row 3 current; the second walk checks that Tab now lands on it and
    // never on row 0.
    for (int press = 0; press < 3; ++press)
        m_views->key(Qt::Key_Down);
    QCOMPARE(focusedIndex(), 3);
    walk(3);
}

void ResultsViewsTest::listKeysMoveTheFocusedRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fromEnd");
    QTest::addColumn<int>("rowsPerPress"); // 0: a page, -1: to the end
    QTest::newRow("Down") << int(Qt::Key_Down) << false << 1;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << false << 0;
    QTest::newRow("End") << int(Qt::Key_End) << false << -1;
    QTest::newRow("Up") << int(Qt::Key_Up) << true << 1;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << true << 0;
    QTest::newRow("Home") << int(Qt::Key_Home) << true << -1;
}

// From the focused first (or last) row, the key walks the focus to the other end; every row
// it lands on holds the focus and shows inside the list.
void ResultsViewsTest::listKeysMoveTheFocusedRow()
{
    QFETCH(int, key);
    QFETCH(bool, fromEnd);
    QFETCH(int, rowsPerPress);
    scanMany();
    QQuickItem *list = m_views->item("candidateList");
    const int count = int(m_controller->model->candidatesModel()->rows().size());
    const QString first = m_controller->model->candidatesModel()->rows().first().id();
    QQuickItem *entry = waitForItem("candidateEntry:" + first);
    QVERIFY(entry);
    QVERIFY(m_views->tabTo(entry));
    QCOMPARE(focusedIndex(), 0);
    // Starting from the last row: End moves the focus there first.
    if (fromEnd) {
        m_views->key(Qt::Key_End);
        QCOMPARE(focusedIndex(), count - 1);
    }
    const int target = fromEnd ? 0 : count - 1;
    const int direction = fromEnd ? -1 : 1;
    int presses = 0;
    // Presses the key until the focus lands on the far end, counting the presses.
    for (int index = focusedIndex(); index != target; ++presses) {
        // A page key that stopped moving would loop forever; more presses than rows means the end
        // was never reached.
        QVERIFY2(presses < count, "the focus does not reach the end");
        m_views->key(Qt::Key(key));
        const int now = focusedIndex();
        QVERIFY2(now >= 0, "no row holds the focus");
        // Signed progress toward the target, e.g. Page Up from row 20 to row 12 gives (12 − 20) ×
        // −1 = 8.
        const int step = (now - index) * direction;
        // One row per press for arrows; a page is at least two rows unless it lands on the end;
        // Home and End land on the end at once.
        if (rowsPerPress == 1)
            QCOMPARE(step, 1);
        else if (rowsPerPress == 0)
            QVERIFY2(step >= 2 || now == target, qPrintable(QStringLiteral("a page of %1 rows").arg(step)));
        else
            QCOMPARE(now, target);
        QVERIFY2(insideView(m_views->window()->activeFocusItem(), list),
                 qPrintable(QStringLiteral("row %1 outside the list").arg(now)));
        index = now;
    }
    // A page must be smaller than the list, so paging across it takes at least two presses.
    if (rowsPerPress == 0)
        QVERIFY(presses >= 2);
}

// With the focus outside the list, the list's keys neither scroll it nor move the focus.
void ResultsViewsTest::listKeysElsewhereLeaveTheListAlone()
{
    scanMany();
    QQuickItem *list = m_views->item("candidateList");
    for (const char *name : {"browseButton", "resultsSettingsButton", "cancelButton", "allButton"}) {
        QQuickItem *control = m_views->item(QString::fromLatin1(name));
        QVERIFY2(m_views->tabTo(control), name);
        // Where the list stood before the keys; it must not move.
        const qreal contentY = list->property("contentY").toReal();
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End}) {
            m_views->key(key);
            // Gives a scroll, if one were started, time to change contentY.
            QTest::qWait(20);
            QCOMPARE(list->property("contentY").toReal(), contentY);
            QVERIFY2(control->hasActiveFocus(), name);
        }
    }
}

void ResultsViewsTest::spaceTogglesTheFocusedRow()
{
    scanMany();
    KorvaneViewModel &model = *m_controller->model;
    m_views->click(m_views->item("noneButton"));
    QTRY_VERIFY(model.selectedCandidateIDs().isEmpty());
    QQuickItem *entry = waitForItem("candidateEntry:" + model.candidatesModel()->rows().first().id());
    QVERIFY(entry);
    QVERIFY(m_views->tabTo(entry));
    // End moves the focus to the last row; Space below must act on that row, not on the first.
    m_views->key(Qt::Key_End);
    const QString last = model.candidatesModel()->rows().last().id();
    QCOMPARE(focusedCandidate(m_views->window()), last);
    // The row tells assistive tools whether it is ticked.
    QQuickItem *row = m_views->item("candidateEntry:" + last);
    // The focused row itself reports itself checkable and checked to assistive tools, not only its
    // box.
    QCOMPARE(ViewHarness::accessibleProperty(row, "checkable").toBool(), true);
    QCOMPARE(ViewHarness::accessibleProperty(row, "checked").toBool(), false);
    // Space toggles only the focused row: exactly its id becomes selected.
    m_views->key(Qt::Key_Space);
    QCOMPARE(model.selectedCandidateIDs(), QSet<QString>{last});
    QVERIFY(below(row, "candidateCheckBox")->property("checked").toBool());
    QCOMPARE(ViewHarness::accessibleProperty(row, "checked").toBool(), true);
    m_views->key(Qt::Key_Space);
    QVERIFY(model.selectedCandidateIDs().isEmpty());
    QCOMPARE(ViewHarness::accessibleProperty(row, "checked").toBool(), false);
}

void ResultsViewsTest::clickMakesTheRowCurrent_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("check box") << "candidateCheckBox";
    QTest::newRow("path") << "candidatePath";
    QTest::newRow("reveal button") << "revealButton";
}

// With the first row current, a click on the fourth row (its box, its text or its button)
// makes it current: Down and Space then act on the fifth.
void ResultsViewsTest::clickMakesTheRowCurrent()
{
    QFETCH(QString, control);
    scanMany();
    KorvaneViewModel &model = *m_controller->model;
    m_views->click(m_views->item("noneButton"));
    QTRY_VERIFY(model.selectedCandidateIDs().isEmpty());
    const QList<FileCandidate> rows = model.candidatesModel()->rows();
    QVERIFY(m_views->tabTo(waitForItem("candidateEntry:" + rows.first().id())));
    QCOMPARE(focusedIndex(), 0);

    m_views->click(below(candidateRow(FileCandidate::standardizedPath(rows.at(3).url())), control));
    // Only a click on the box changes the selection; clicks on the path or the reveal button just
    // make the row current.
    const QSet<QString> fourth = control == QLatin1String("candidateCheckBox") ? QSet<QString>{rows.at(3).id()}
                                                                                : QSet<QString>{};
    // QTRY because the focus moves to the clicked row after the click is handled.
    QTRY_COMPARE(focusedIndex(), 3);
    QCOMPARE(model.selectedCandidateIDs(), fourth);
    m_views->key(Qt::Key_Down);
    QCOMPARE(focusedIndex(), 4);
    m_views->key(Qt::Key_Space);
    QCOMPARE(model.selectedCandidateIDs(), fourth + QSet<QString>{rows.at(4).id()});
}

// Over the reveal button and the "Review" badge their own tooltips show, not the row's.
void ResultsViewsTest::rowControlsShowTheirOwnToolTips()
{
    scanMany();
    const QList<FileCandidate> &rows = m_controller->model->candidatesModel()->rows();
    // The first row to review that is not blocked, since blocked rows show no review badge.
    const auto review = std::find_if(rows.begin(), rows.end(),
                                     [](const FileCandidate &c) { return c.requiresReview() && !c.isBlocked(); });
    QVERIFY(review != rows.end());
    QQuickItem *row = candidateRow(FileCandidate::standardizedPath(review->url()));
    const QString rowHelp = row->property("helpText").toString();
    QVERIFY(!rowHelp.isEmpty());
    // The path and the size show the row's own help, while the reveal button and the badge below
    // show theirs.
    QCOMPARE(m_views->toolTipOver(below(row, "candidatePath")), rowHelp);
    QCOMPARE(m_views->toolTipOver(below(row, "revealButton")), QStringLiteral("Reveal in Finder"));
    QCOMPARE(m_views->toolTipOver(below(row, "candidateSize")), rowHelp);
    QCOMPARE(m_views->toolTipOver(below(row, "reviewBadge")),
             QStringLiteral("Needs review because this may be shared, fuzzy-matched, or not uniquely owned by this "
                            "app."));
}

void ResultsViewsTest::defaultButtonsShowTheFocus_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");
    QTest::newRow("remove") << "removeButton" << int(KorvaneMode::results);
    QTest::newRow("done") << "doneButton" << int(KorvaneMode::success);
    QTest::newRow("issues-done") << "issuesDoneButton" << int(KorvaneMode::cleanupIssues);
}

// The default button looks one way with the keyboard focus and another without it.
void ResultsViewsTest::defaultButtonsShowTheFocus()
{
    QFETCH(QString, button);
    QFETCH(int, mode);
    const KorvaneMode screen = KorvaneMode(mode);
    scanTool();
    selectOnly({m_leftovers.logs});
    // Refusing the only selected item makes the run end on the issue screen rather than on
    // success.
    if (screen == KorvaneMode::cleanupIssues)
        m_controller->cleanupFiles->refusedWrites = {m_leftovers.logs};
    if (screen != KorvaneMode::results)
        removeSelected();
    QCOMPARE(m_controller->model->mode(), screen);
    QQuickItem *control = waitForItem(button);
    QVERIFY(control && control->isEnabled());
    // The pair must differ in both palettes: the focused default button looks different from the
    // resting one.
    QVERIFY(m_views->saveFocusPair("focus-default-" + QString::fromLatin1(QTest::currentDataTag()), control));
    // Moves the focus on and waits, so the picture taken next is the reference focusRingDrawn
    // compares against.
    m_views->key(Qt::Key_Tab);
    QTest::qWait(150);
    const QImage before = m_views->window()->grabWindow();
    QVERIFY(m_views->tabTo(control));
    QVERIFY(m_views->focusRingDrawn(control, before));
}

// Resting, the default button is filled with the accent colour; a plain button with the
// focus is not, in both palettes.
void ResultsViewsTest::defaultButtonLooksItsOwn()
{
    scanTool();
    QQuickItem *remove = waitForItem("removeButton");
    QQuickItem *cancel = waitForItem("cancelButton");
    QVERIFY(remove->isEnabled());
    // A point of the face beside the label.
    const auto face = [](const QImage &image, QQuickItem *button) {
        // Five pixels in from the button's left edge at mid height lies on its face, clear of the
        // label.
        return image.pixelColor(button->mapToScene(QPointF(5, button->height() / 2)).toPoint());
    };
    const auto distance = [](const QColor &one, const QColor &other) {
        return qAbs(one.red() - other.red()) + qAbs(one.green() - other.green()) + qAbs(one.blue() - other.blue());
    };
    for (const bool dark : {false, true}) {
        ViewHarness::usePalette(dark);
        QVERIFY(m_views->tabTo(cancel));
        QVERIFY(!remove->hasActiveFocus());
        QTest::qWait(100);
        const QImage image = m_views->window()->grabWindow();
        // The palette's highlight colour is the accent the default button must be filled with.
        const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
        const QString palette = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Sum of channel differences: the default button's face must be within 24 of the accent,
        // while the focused plain button must differ by more than 150.
        QVERIFY2(distance(face(image, remove), accent) < 24, qPrintable(palette + ": " + face(image, remove).name()));
        QVERIFY2(distance(face(image, cancel), accent) > 150, qPrintable(palette + ": " + face(image, cancel).name()));
    }
    ViewHarness::usePalette(false);
    m_views->saveScreens("results-default-and-focused");
}

void ResultsViewsTest::keysAloneFromBrowserToTheEnd_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("removed") << "success";
    QTest::newRow("issues") << "issues";
    QTest::newRow("cancelled") << "cancel";
}

// By keys alone: each screen that comes has the focus on its first control, with its ring,
// and the next keys act there.
void ResultsViewsTest::keysAloneFromBrowserToTheEnd()
{
    QFETCH(QString, end);
    addTool();
    startWindow();
    KorvaneViewModel &model = *m_controller->model;
    const auto focusShown = [this](const char *name) {
        QQuickItem *control = waitForItem(QString::fromLatin1(name));
        return control && control->hasActiveFocus() && control->property("visualFocus").toBool();
    };
    // Ctrl+L puts the focus in the search field; the letters typed after go there and filter the
    // browser.
    m_views->key(Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(waitForItem("searchField") && m_views->item("searchField")->hasActiveFocus());
    for (const Qt::Key key : {Qt::Key_T, Qt::Key_O, Qt::Key_O, Qt::Key_L})
        m_views->key(key);
    QCOMPARE(model.searchText(), QStringLiteral("tool"));
    // From the search field, Tab reaches the filtered app's row; Return on it starts the scan.
    QVERIFY(m_views->tabTo(waitForItem("appRow:" + toolIdentifier)));
    m_views->key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(model.mode() == KorvaneMode::results && !model.isScanning(), hangBoundMs);
    QTRY_COMPARE(focusedIndex(), 0);
    m_views->saveScreens("keys-results");
    const QString first = model.candidatesModel()->rows().first().id();
    // Space flips whichever state the first row had by default, so the check holds whether or not
    // it was preselected.
    const bool firstSelected = model.selectedCandidateIDs().contains(first);
    m_views->key(Qt::Key_Space);
    QCOMPARE(model.selectedCandidateIDs().contains(first), !firstSelected);

    if (end == QLatin1String("cancel")) {
        m_views->key(Qt::Key_Escape);
    } else {
        // The selection is set straight on the model so the run's outcome depends on the logs
        // leftover alone.
        model.setSelectedCandidateIDs({idOf(m_leftovers.logs)});
        if (end == QLatin1String("issues"))
            m_controller->cleanupFiles->refusedWrites = {m_leftovers.logs};
        m_views->key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
        // After the run the screen's first control must hold the focus and show its ring
        // (visualFocus), without any click.
        QTRY_VERIFY(focusShown(end == QLatin1String("success") ? "doneButton" : "issuesDoneButton"));
        m_views->saveScreens("keys-" + end);
        // Space activates the focused Done button, which leads back to the drop screen.
        m_views->key(Qt::Key_Space);
    }
    QTRY_COMPARE(model.mode(), KorvaneMode::drop);
    QTRY_VERIFY(focusShown("chooseInstalledAppsButton"));
}

// The issue list's rows are reached by keys: Tab brings the focus to its current row, End to
// its last, which comes into view.
void ResultsViewsTest::issueListIsAKeyboardList()
{
    scanMany();
    KorvaneViewModel &model = *m_controller->model;
    model.selectAllRemovable();
    QStringList paths;
    for (const FileCandidate &candidate : model.selectedCandidates())
        paths.append(candidate.url().toLocalFile());
    // Every removable candidate is refused, so the issue list gets at least 12 rows and must
    // scroll.
    QVERIFY(paths.size() >= 12);
    m_controller->cleanupFiles->refusedWrites = paths;
    removeSelected();
    QCOMPARE(model.mode(), KorvaneMode::cleanupIssues);
    QQuickItem *list = waitForItem("issueList");
    QVERIFY(list);
    // Content taller than the list proves the last row starts out of view.
    QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
    // Tab must reach the list's current row, which is its stop in the Tab chain.
    QQuickItem *current = list->property("currentItem").value<QQuickItem *>();
    QVERIFY(current);
    QVERIFY(m_views->tabTo(current));
    m_views->key(Qt::Key_End);
    // End moves both the current index and the focus to the last row.
    QCOMPARE(list->property("currentIndex").toInt(), list->property("count").toInt() - 1);
    current = list->property("currentItem").value<QQuickItem *>();
    QVERIFY(current->hasActiveFocus());
    QVERIFY(insideView(current, list));
    QCOMPARE(ViewHarness::accessibleProperty(current, "role").toInt(), int(QAccessible::ListItem));
    m_views->saveScreens("issues-keyboard");
}

// The "Review" badge keeps the orange hue and reads at 4.5:1 on its row, plain or tinted for a
// blocked item, in both palettes.
void ResultsViewsTest::reviewBadgeReadsInBothPalettes()
{
    scanMany();
    const QList<FileCandidate> &rows = m_controller->model->candidatesModel()->rows();
    const auto review = std::find_if(rows.begin(), rows.end(),
                                     [](const FileCandidate &c) { return c.requiresReview() && !c.isBlocked(); });
    QVERIFY(review != rows.end());
    QQuickItem *badge = below(candidateRow(FileCandidate::standardizedPath(review->url())), "reviewBadge");
    QVERIFY(badge);
    const QColor orange = QColor(255, 149, 0);
    for (const bool dark : {false, true}) {
        ViewHarness::usePalette(dark);
        QTest::qWait(20);
        const QPalette palette = QGuiApplication::palette();
        const QColor window = palette.color(QPalette::Window);
        // The blocked row's tinted background is modelled as Base at 34 % opacity in the dark
        // palette, 42 % in the light one, over Window.
        QColor tint = palette.color(QPalette::Base);
        // Each ratio must reach 4.5:1 against both backgrounds in both palettes.
        tint.setAlphaF(dark ? 0.34f : 0.42f);
        const QColor text = badge->property("color").value<QColor>();
        // The badge may be darkened or lightened for contrast, but its hue stays within two
        // degrees of the orange's (about 35°).
        QVERIFY2(qAbs(text.hsvHue() - orange.hsvHue()) <= 2, qPrintable(text.name()));
        // Both backgrounds: the plain row, the window colour, and the tinted one blended over it.
        for (const QColor &row : {window, ViewHarness::blended(tint, window)}) {
            const double ratio = ViewHarness::contrast(text, row);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), row.name()).arg(ratio)));
        }
    }
    ViewHarness::usePalette(false);
}

// Success and cleanup-issue screens.

void ResultsViewsTest::successTitles_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("title");
    // Items moved to the Trash are counted as "moved to Trash"; the title takes the singular form
    // for one.
    QTest::newRow("three moved") << QStringList{"preferences", "caches", "logs"} << "3 items moved to Trash";
    // The container is emptied, not moved, so a run with one becomes "cleaned".
    QTest::newRow("one moved, one emptied") << QStringList{"preferences", "container"} << "2 items cleaned";
    QTest::newRow("one moved") << QStringList{"preferences"} << "1 item moved to Trash";
}

void ResultsViewsTest::successTitles()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, title);
    scanTool();
    // Maps the data table's short names to the leftover paths addTool recorded.
    const QHash<QString, QString> paths{{"preferences", m_leftovers.preferences},
                                        {"caches", m_leftovers.caches},
                                        {"logs", m_leftovers.logs},
                                        {"container", m_leftovers.container}};
    QStringList chosen;
    for (const QString &name : selected)
        chosen.append(paths.value(name));
    selectOnly(chosen);
    removeSelected();
    QCOMPARE(m_controller->model->mode(), KorvaneMode::success);
    QCOMPARE(textOf(waitForItem("successTitle")), title);
    // Screenshots are taken for one row only.
    if (QTest::currentDataTag() == QLatin1String("three moved"))
        m_views->saveScreens("success");

    // Return triggers the focused Done button on the success screen.
    m_views->key(Qt::Key_Return);
    QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::drop);
}

void ResultsViewsTest::issueSummary_data()
{
    QTest::addColumn<bool>("withContainer");
    QTest::addColumn<QString>("summary");
    // Of seven selected: support is refused (1 failed); saved state and WebKit are deleted
    // beforehand (2 skipped); the other four move; the container adds one emptied.
    QTest::newRow("nothing emptied") << false << "4 moved · 1 failed · 2 skipped";
    QTest::newRow("one emptied") << true << "4 moved · 1 emptied · 1 failed · 2 skipped";
}

void ResultsViewsTest::issueSummary()
{
    QFETCH(bool, withContainer);
    QFETCH(QString, summary);
    scanTool();
    // Seven leftovers, with the container only in the "one emptied" row.
    QStringList chosen{m_leftovers.preferences, m_leftovers.caches, m_leftovers.logs,
                       m_leftovers.httpStorage, m_leftovers.support,  m_leftovers.savedState,
                       m_leftovers.webKit};
    if (withContainer)
        chosen.append(m_leftovers.container);
    selectOnly(chosen);
    // Writes to the support folder fail in the fake cleanup file layer.
    m_controller->cleanupFiles->refusedWrites = {m_leftovers.support};
    // Removing these two before the run turns them into skipped items.
    QVERIFY(QDir(m_leftovers.savedState).removeRecursively());
    QVERIFY(QDir(m_leftovers.webKit).removeRecursively());
    removeSelected();

    QCOMPARE(m_controller->model->mode(), KorvaneMode::cleanupIssues);
    QCOMPARE(textOf(waitForItem("issueSummary")), summary);
    // The list holds the failed and skipped items, 1 + 2 = 3 in both rows; moved and emptied items
    // are not listed.
    QCOMPARE(m_views->item("issueList")->property("count").toInt(), 3);
    // Full Disk Access is granted: the refused support folder is a plain failure.
    const QList<CleanupHistoryItem> items = m_controller->model->lastCleanupSession()->items();
    // The refused support folder is the only failed item.
    const auto refused = std::find_if(items.begin(), items.end(), [](const CleanupHistoryItem &item) {
        return item.status() == CleanupItemStatus::failed;
    });
    QVERIFY(refused != items.end());
    QQuickItem *failed = waitForItem("issueRow:" + refused->idText());
    QVERIFY(failed);
    QCOMPARE(textOf(below(failed, "issueMessage")), QStringLiteral("Item could not be moved to Trash."));
    QCOMPARE(below(failed, "issueStatusSymbol")->property("symbol").toString(), QStringLiteral("xmark.octagon"));
    QCOMPARE(failed->property("helpText").toString(), refused->errorMessage()->trimmed());
    // Makes sure the "~" form below applies: the path lies under the home folder.
    QVERIFY(m_leftovers.support.startsWith(QDir::homePath() + "/"));
    // The row shows the path with the home folder replaced by "~".
    QCOMPARE(textOf(below(failed, "issuePath")), "~" + m_leftovers.support.mid(QDir::homePath().size()));
    QCOMPARE(textOf(m_views->item("issuesExplanation")),
             QStringLiteral("Retry uses Korvane\u2019s direct Trash request. Finder recovery is only used when you "
                            "choose it."));
    if (withContainer)
        m_views->saveScreens("cleanup-issues");
}

void ResultsViewsTest::automationWinsOverTheBundleFailure()
{
    scanTool();
    selectOnly({m_bundle, m_leftovers.caches});
    // EPERM, with both writes refused and the administrator prompt cancelled, leads to the
    // explanation that asks for Automation.
    m_controller->cleanupFiles->writeError = EPERM;
    m_controller->cleanupFiles->refusedWrites = {m_bundle, m_leftovers.caches};
    // The mover's password prompt is answered with Cancel.
    m_controller->adminMover.cancelPrompt = true;
    removeSelected();

    QCOMPARE(m_controller->model->mode(), KorvaneMode::cleanupIssues);
    QCOMPARE(textOf(waitForItem("issuesExplanation")),
             QStringLiteral("Allow Automation, then try Finder recovery again."));
    QVERIFY(!m_views->item("openFullDiskAccessButton"));
    // Each button must lie to the right of the previous one, so the loop checks their
    // left-to-right order.
    qreal previous = -1;
    for (const char *name : {"openAutomationSettingsButton", "retryButton", "moveWithFinderButton",
                             "revealIssueButton"}) {
        QQuickItem *button = m_views->item(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QVERIFY2(button->isEnabled(), name);
        const qreal x = button->mapToScene(QPointF()).x();
        QVERIFY2(x > previous, name);
        previous = x;
    }
    QCOMPARE(m_views->item("moveWithFinderButton")->property("help").toString(),
             QStringLiteral("Ask Finder to move the failed items to Trash. macOS may show an approval or password "
                            "prompt."));
    m_views->saveScreens("cleanup-issues-automation");

    m_views->click(m_views->item("openAutomationSettingsButton"));
    // The fake opener records the settings page the button opens; exactly one.
    QCOMPARE(m_controller->urlOpener->opened.size(), 1);
}

void ResultsViewsTest::fullDiskAccessSentenceFollowsTheStatus()
{
    // With the status unknown, a refused user Library item is explained as perhaps needing Full
    // Disk Access.
    m_controller->fullDiskAccess->answer = FullDiskAccessStatus::unknown;
    scanTool();
    selectOnly({m_leftovers.support});
    m_controller->cleanupFiles->refusedWrites = {m_leftovers.support};
    removeSelected();

    QCOMPARE(m_controller->model->mode(), KorvaneMode::cleanupIssues);
    const CleanupHistoryItem item = m_controller->model->lastCleanupSession()->items().first();
    QQuickItem *row = waitForItem("issueRow:" + item.idText());
    QVERIFY(row);
    QCOMPARE(textOf(below(row, "issueMessage")),
             QStringLiteral("Full Disk Access may be needed for this user Library item. If you just enabled it, quit "
                            "and reopen Korvane, then retry."));
    QCOMPARE(row->property("helpText").toString(), item.errorMessage()->trimmed());
    QCOMPARE(textOf(m_views->item("issuesExplanation")),
             QStringLiteral("Full Disk Access: Unable to verify. User Library failures may need permission; quit and "
                            "reopen Korvane after enabling it."));
    QVERIFY(m_views->item("openFullDiskAccessButton"));
    QVERIFY(m_views->item("retryButton"));
    QVERIFY(m_views->item("revealIssueButton"));
    QVERIFY(!m_views->item("openAutomationSettingsButton"));
    QVERIFY(!m_views->item("moveWithFinderButton"));

    // Granted now: every row and the bar are classified again.
    m_controller->fullDiskAccess->answer = FullDiskAccessStatus::likelyGranted;
    // The status is read again; rows and the bar must change without another run.
    m_controller->model->refreshFullDiskAccessStatus();
    QTRY_COMPARE(textOf(below(row, "issueMessage")), QStringLiteral("Item could not be moved to Trash."));
    QVERIFY(!m_views->item("openFullDiskAccessButton"));
    QVERIFY(m_views->item("retryButton"));
}

void ResultsViewsTest::screensWithoutASession_data()
{
    QTest::addColumn<bool>("withIssue");
    QTest::newRow("success") << false;
    QTest::newRow("cleanup issues") << true;
}

// An orphan cleanup clears the last session while the screen stays.
void ResultsViewsTest::screensWithoutASession()
{
    QFETCH(bool, withIssue);
    // Leftovers of an identifier with no installed app, so scanOrphans has something to move.
    m_controller->fixture.addLeftovers(QStringLiteral("com.gone.thing"), QStringLiteral("Gonething"));
    scanTool();
    KorvaneViewModel &model = *m_controller->model;
    selectOnly({m_leftovers.preferences, m_leftovers.logs});
    if (withIssue)
        m_controller->cleanupFiles->refusedWrites = {m_leftovers.logs};
    removeSelected();
    QCOMPARE(model.mode(), withIssue ? KorvaneMode::cleanupIssues : KorvaneMode::success);
    // The orphan run below must succeed, so nothing is refused any more.
    m_controller->cleanupFiles->refusedWrites.clear();

    // The orphan scan and move go through the model while the success or issue screen stays shown.
    model.scanOrphans();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isOrphanScanRunning(), hangBoundMs);
    model.selectAllOrphans();
    QVERIFY(!model.selectedOrphanCandidates().isEmpty());
    model.moveSelectedOrphansToTrash();
    // The run starts at once and clears the last session; the screen must cope without one.
    QVERIFY(model.isCleanupRunning());
    QVERIFY(!model.lastCleanupSession());
    if (withIssue) {
        QCOMPARE(textOf(m_views->item("issuesExplanation")), QStringLiteral("Korvane only moves files to Trash."));
        QVERIFY(!m_views->item("issueSummary"));
        QVERIFY(!m_views->item("issueList"));
        for (const char *name : {"openAutomationSettingsButton", "openFullDiskAccessButton", "retryButton",
                                 "moveWithFinderButton"})
            QVERIFY2(!m_views->item(QString::fromLatin1(name)), name);
        // With no session the reveal and Done buttons are shown but disabled.
        QVERIFY(!m_views->item("revealIssueButton")->isEnabled());
        QVERIFY(!m_views->item("issuesDoneButton")->isEnabled());
        // The progress line's indicator, at the small size.
        const QRect indicator = ViewHarness::drawnBounds(m_views->item("cleanupIndicator"));
        // The small indicator must still be drawn at least 14 pixels in each direction.
        QVERIFY(qMin(indicator.width(), indicator.height()) >= 14);
    } else {
        QCOMPARE(textOf(m_views->item("successTitle")), QStringLiteral("Cleanup complete"));
    }
    // Waiting for the orphan run here keeps it from running into cleanup.
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QVERIFY(drainBackgroundWork());
}

// The road a person takes: browser, row, results with the defaults, Remove, success, history;
// then a run with a refused item, its issues and Retry.
void ResultsViewsTest::wholeRoad()
{
    scanTool();
    KorvaneViewModel &model = *m_controller->model;
    const AppRecord app = model.scanResult()->app();
    const QList<FileCandidate> defaults = model.selectedCandidates();
    QVERIFY(!defaults.isEmpty());
    QStringList selected;
    QStringList kept;
    // Splits the scan's candidates by the default selection into selected and kept paths.
    for (const FileCandidate &candidate : model.scanResult()->candidates())
        (model.selectedCandidateIDs().contains(candidate.id()) ? selected : kept)
            .append(FileCandidate::standardizedPath(candidate.url()));
    // A container is emptied: its folder stays, its contents go.
    QStringList emptied;
    // The container leaves the moved list: its folder stays, only its contents go.
    if (selected.removeAll(m_leftovers.container) > 0)
        emptied.append(m_leftovers.container);

    // The Trash was emptied in init, so afterwards it holds one entry per moved item and one per
    // emptied container.
    removeSelected();
    QCOMPARE(model.mode(), KorvaneMode::success);
    // Exactly the selected items went to the Trash.
    QCOMPARE(trashEntries().size(), selected.size() + emptied.size());
    for (const QString &path : selected)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    for (const QString &path : emptied)
        QVERIFY(QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    for (const QString &path : kept)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    m_views->click(waitForItem("viewHistoryButton"));
    QTRY_COMPARE(model.advancedDestination(), std::optional(AdvancedDestination::history));
    QCOMPARE(model.history().size(), 1);
    QCOMPARE(model.history().first().cleanedCount(), defaults.size());
    m_views->key(Qt::Key_Escape);
    QTRY_VERIFY(!model.advancedDestination());
    m_views->click(waitForItem("doneButton"));
    QTRY_COMPARE(model.mode(), KorvaneMode::drop);

    // Again with two of the remaining leftovers, one refused.
    const qsizetype trashedBefore = trashEntries().size();
    // The application wrote its preferences and caches again.
    const TreeBuilder &library = m_controller->fixture.userLibrary();
    // The second scan finds the preferences file and the caches folder again.
    const QString refusedPath = library.file("Preferences/" + toolIdentifier + ".plist", "prefs again");
    const QString movedPath = QFileInfo(library.file("Caches/" + toolIdentifier + "/cache.db", "again")).path();
    model.scan(app);
    QTRY_VERIFY(!model.isScanning());
    QVERIFY(waitForItem("candidateList"));
    selectOnly({refusedPath, movedPath});
    // Only the preferences file is refused; the caches folder moves, giving one moved and one
    // failed.
    m_controller->cleanupFiles->refusedWrites = {refusedPath};
    removeSelected();
    QCOMPARE(model.mode(), KorvaneMode::cleanupIssues);
    // No item was missing, so nothing is skipped.
    QCOMPARE(textOf(waitForItem("issueSummary")), QStringLiteral("1 moved · 1 failed · 0 skipped"));
    QVERIFY(QFileInfo::exists(refusedPath));
    QVERIFY(!QFileInfo::exists(movedPath));

    // With the refusal lifted, Retry moves the failed item and the run ends in success.
    m_controller->cleanupFiles->refusedWrites.clear();
    m_views->click(m_views->item("retryButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isCleanupRunning(), hangBoundMs);
    QTRY_COMPARE(model.mode(), KorvaneMode::success);
    QCOMPARE(textOf(waitForItem("successTitle")), QStringLiteral("1 item moved to Trash"));
    QVERIFY(!QFileInfo::exists(refusedPath));
    // Two more entries: the caches folder from the second run and the preferences file from the
    // retry.
    QCOMPARE(trashEntries().size(), trashedBefore + 2);
    for (const QString &path : kept) {
        // The two paths recreated and removed in the second run are left out of the kept check.
        if (path != refusedPath && path != movedPath)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }
}

KORVANE_TEST_MAIN_WITH_APPLICATION(QGuiApplication, ResultsViewsTest)
#include "tst_resultsviews.moc"
