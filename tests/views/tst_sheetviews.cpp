/*
 * Drives the app's QML sheet views (leftovers, inventory and history) through a ViewHarness window
 * over a ControllerHarness fixture, and checks their texts, selection, disclosure, keyboard
 * walking, focus, accessibility data and delegate reuse. The test framework runs init before each
 * test, so every test gets a fresh controller, and cleanup drops the views before that controller.
 * Fixture files and saved history have to be in place before startWindow, because the window is
 * started over the controller and the model reads them then. Most tests then open a tab with a
 * command or showAdvanced and wait with QTRY for object names to appear. The helpers in the
 * anonymous namespace find items in the item tree and build candidate, history and session values.
 */
#include "KorvaneTestMain.h"
#include "ViewHarness.h"
#include "controller/CandidateRows.h"
#include "formatting/KorvaneFormatting.h"
#include "store/HistoryStore.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QPointer>
#include <QTest>

namespace {

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// The visible item of that name inside `root`.
QQuickItem *within(QQuickItem *root, const QString &objectName)
{
    // An invisible root ends the search, so nothing inside a hidden subtree is ever returned,
    // however deep.
    if (!root || !root->isVisible())
        return nullptr;
    // A matching visible child is returned before its own subtree is searched. Otherwise the
    // search goes depth-first, so a match deep inside an earlier child wins over a later sibling.
    // A child that matches but is hidden falls through to the recursion, which returns null for
    // it.
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == objectName && child->isVisible())
            return child;
        if (QQuickItem *found = within(child, objectName))
            return found;
    }
    return nullptr;
}

// The identity the model and the views' object names use for a path: FileCandidate's standardized
// form of the path's file URL. Tests build names such as "orphanRow:" + this identity.
QString idOf(const QString &path)
{
    return FileCandidate::standardizedPath(QUrl::fromLocalFile(path));
}

// A preferences leftover of review confidence, with scanner evidence that names the path. The two
// trailing flags are passed as false, true; blockedLeftoverRow passes true, true for its blocked
// row.
FileCandidate leftover(const QString &path, qint64 size)
{
    return FileCandidate(QUrl::fromLocalFile(path), CandidateCategory::preferences, Confidence::review,
                         Evidence(QStringLiteral("Scanner"), QStringLiteral("No installed app matched this leftover identifier."),
                                  path),
                         size, std::nullopt, false, true);
}

// Every item gets a fresh random UUID and a 4096-byte leftover as its candidate. The trash URL is
// set only when `trashed` holds a path, and the status and error are passed through.
CleanupHistoryItem historyItem(const QString &path, std::optional<QString> trashed, CleanupItemStatus status,
                               std::optional<QString> error)
{
    return CleanupHistoryItem(QUuid::createUuid(), leftover(path, 4096), QUrl::fromLocalFile(path),
                              trashed ? std::optional(QUrl::fromLocalFile(*trashed)) : std::nullopt, status,
                              std::move(error));
}

// Makes a session for a made-up app record. The name "Older" gives "/Applications/Older.app" and
// "com.example.Older", with a direct-download source. The session starts five seconds before
// `completedAt`.
CleanupSession session(const QString &name, const QDateTime &completedAt, QList<CleanupHistoryItem> items)
{
    const AppRecord app(name, QUrl::fromLocalFile(QStringLiteral("/Applications/") + name + QStringLiteral(".app")),
                        QStringLiteral("com.example.") + name, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, 0, std::nullopt, {}, AppSource::directDownload, false, false, false);
    return CleanupSession(QUuid::createUuid(), app, completedAt.addSecs(-5), completedAt, std::move(items));
}

// The row of a list that holds the keyboard focus: one of its delegates, else null.
QQuickItem *focusedRow(QQuickItem *list)
{
    // The focus item counts only when its parent is the list's contentItem, where the delegates
    // sit. A focused control inside a delegate, such as its check box, therefore gives null.
    QQuickItem *focused = list->window()->activeFocusItem();
    QQuickItem *rows = list->property("contentItem").value<QQuickItem *>();
    return focused && focused->parentItem() == rows ? focused : nullptr;
}

// Whether the whole of the item is inside the list's view.
bool insideView(QQuickItem *item, QQuickItem *list)
{
    // The item's rectangle is mapped into list coordinates, and half a pixel of slack allows for
    // fractional positions. For example, a 40-high row at y 380 in a 400-high list ends at 420,
    // which is past 400.5, so it is not in view. A zero-height item never counts as inside.
    const QRectF area = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
    return area.height() > 0 && area.top() >= -0.5 && area.bottom() <= list->height() + 0.5;
}

// The list's delegates whose object names begin with `prefix`.
QList<QQuickItem *> rowsNamed(QQuickItem *root, const QString &prefix)
{
    // Unlike within, this collects in pre-order and ignores visibility, so every delegate that
    // exists is counted, hidden or not. That is what the build-count checks need.
    QList<QQuickItem *> found;
    if (root->objectName().startsWith(prefix))
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found.append(rowsNamed(child, prefix));
    return found;
}

// The smaller side of what an item draws.
int drawnSide(QQuickItem *item)
{
    // The smaller side is used, so an indicator passes a size check only when it is drawn large in
    // both directions.
    const QRect bounds = ViewHarness::drawnBounds(item);
    return qMin(bounds.width(), bounds.height());
}

} // namespace

// Each private slot is a test function that QtTest runs in turn between init and cleanup. The
// slots ending in _data supply the rows for the test of the same name.
class SheetViewsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void leftoversWithoutGroups();
    void leftoversEmpty();
    void leftoverGroups();
    void groupSelection();
    void expansionSurvivesARescan();
    void rescanChangesAnOpenGroup();
    void blockedLeftoverRow();
    void orphanRowControlsShowTheirOwnToolTips();
    void orphanCleanupInTheHistory();
    void largeGroupBuildsOnlyVisibleRows_data();
    void largeGroupBuildsOnlyVisibleRows();
    void selectionUpdatesRowsInPlace();
    void keyboardWalksLongList_data();
    void keyboardWalksLongList();
    void keyboardTicksAndOpens();
    void inventoryColumns();
    void historySessions();
    void emptyHistory();
    void tabTakesTheFocus_data();
    void tabTakesTheFocus();

private:
    void startWindow();
    void addOrphans();
    // A group "com.gonebig.huge" of `count` leftovers; its identity.
    QString addHugeGroup(int count);
    // A history of one session of `count` items and one of two; the large one's identity.
    QString addHugeSession(int count);
    // Opens the tab ("leftovers" or "history") with its large group added, and returns its
    // list and the large group's identity.
    QQuickItem *openTabWithLargeGroup(const QString &tab, int count, QString *groupID);
    // Forwards to the harness, which waits for a named item to appear.
    QQuickItem *waitForItem(const QString &objectName);
    void openLeftovers();

    // Made again in init for each test. m_views stays null until startWindow.
    std::unique_ptr<ControllerHarness> m_controller;
    std::unique_ptr<ViewHarness> m_views;
};

void SheetViewsTest::init()
{
    m_controller = std::make_unique<ControllerHarness>();
}

void SheetViewsTest::cleanup()
{
    // The views were started over the controller by reference, so they are released first.
    m_views.reset();
    m_controller.reset();
}

void SheetViewsTest::startWindow()
{
    // Starts the window over the controller and requires that the inventory has finished loading,
    // so tests begin with a settled model. Fixture files added after this are seen only after a
    // rescan.
    m_views = ViewHarness::started(*m_controller);
    QVERIFY(m_views && !m_controller->model->isInventoryLoading());
}

// GoneAlpha: two leftovers; GoneBeta: one.
void SheetViewsTest::addOrphans()
{
    // GoneAlpha's group gets two candidates (the plist and the Caches/GoneAlpha folder) and
    // GoneBeta's one. The select-all count of 3 in groupSelection rests on this.
    const TreeBuilder &library = m_controller->fixture.userLibrary();
    library.file("Preferences/GoneAlpha.plist", "a");
    library.file("Caches/GoneAlpha/cache", QByteArray(5000, 'a'));
    library.file("Preferences/GoneBeta.plist", "b");
}

QQuickItem *SheetViewsTest::waitForItem(const QString &objectName)
{
    // A thin forwarder, so the tests can call waitForItem without the harness prefix.
    return m_views->waitForItem(objectName);
}

void SheetViewsTest::openLeftovers()
{
    // Waits for the view, then for the scan to end within hangBoundMs, so the results checked
    // afterwards are final.
    m_views->command("leftoversCommand");
    QTRY_VERIFY(m_views->item("leftoversView"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isOrphanScanRunning(), hangBoundMs);
}

void SheetViewsTest::leftoversWithoutGroups()
{
    // A slow first scan: the tab opens in its scanning state.
    LibraryFixture::folderWithFiles(m_controller->fixture.userLibrary(), "Caches/GoneSlow", 10, 100);
    // This delay, with the ten files in the folder, keeps the scan running long enough to check
    // the scanning state before it ends.
    m_controller->files->walkEntryDelayMicroseconds = 300000;
    startWindow();
    m_views->command("leftoversCommand");
    QVERIFY(waitForItem("orphanScanningState"));
    QQuickItem *scan = m_views->item("scanOrphansButton");
    // While the scan runs, the button shows "Scanning..." and is disabled, so a second scan can't
    // be started from it.
    QCOMPARE(textOf(scan), QStringLiteral("Scanning..."));
    QVERIFY(!scan->isEnabled());
    QCOMPARE(textOf(m_views->item("orphanScanSummary")), QStringLiteral("Scanning leftovers..."));
    // Large in the content, small on the button's face, each drawn across its size.
    QVERIFY(drawnSide(m_views->item("orphanScanningIndicator")) >= 40);
    QVERIFY(drawnSide(m_views->item("scanButtonIndicator")) >= 14);
    // There is no footer while scanning. It appears only once the scan has ended and a group is
    // shown.
    QVERIFY(!m_views->item("leftoversFooter"));
    m_views->saveScreens("leftovers-scanning");
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isOrphanScanRunning(), hangBoundMs);
    // The group is named after the folder it was found under, here GoneSlow.
    QVERIFY(waitForItem("orphanGroup:GoneSlow"));
    QVERIFY(m_views->item("leftoversFooter"));
}

void SheetViewsTest::leftoversEmpty()
{
    startWindow();
    openLeftovers();
    QQuickItem *empty = waitForItem("orphanEmptyState");
    QVERIFY(empty);
    QCOMPARE(textOf(within(empty, "emptyStateTitle")), QStringLiteral("No orphan scan results"));
    // The summary is compared with the model's own text rather than a literal, so only the binding
    // is tested here.
    QCOMPARE(textOf(m_views->item("orphanScanSummary")), m_controller->model->orphanScanSummaryText());
    QQuickItem *scan = m_views->item("scanOrphansButton");
    QCOMPARE(textOf(scan), QStringLiteral("Scan"));
    QVERIFY(scan->isEnabled());
    // Every selection and footer control is absent when nothing was found. QVERIFY2 names the
    // control that is unexpectedly present.
    for (const char *name : {"leftoversFooter", "selectAllOrphansButton", "selectNoOrphansButton",
                             "revealOrphanButton", "moveOrphansButton"})
        QVERIFY2(!m_views->item(name), name);
    m_views->saveScreens("leftovers-empty");
}

void SheetViewsTest::leftoverGroups()
{
    addOrphans();
    startWindow();
    openLeftovers();
    QQuickItem *alpha = waitForItem("orphanGroup:GoneAlpha");
    QQuickItem *beta = waitForItem("orphanGroup:GoneBeta");
    // The count is pluralized: 2 reads "2 review items" and 1 reads "1 review item".
    QCOMPARE(textOf(within(alpha, "groupCount")), QStringLiteral("2 review items"));
    QCOMPARE(textOf(within(beta, "groupCount")), QStringLiteral("1 review item"));

    // Collapsed groups have no rows; an expanded one has a row per leftover.
    const QString prefs = idOf(m_controller->fixture.userLibraryPath("Preferences/GoneAlpha.plist"));
    // Before the disclosure is clicked, no row for the leftover exists at all; it is not merely
    // hidden.
    QVERIFY(!m_views->item("orphanRow:" + prefs));
    m_views->click(m_views->item("disclosure:GoneAlpha"));
    QQuickItem *row = waitForItem("orphanRow:" + prefs);
    QVERIFY(row);
    QCOMPARE(textOf(within(row, "orphanFileName")), QStringLiteral("GoneAlpha.plist"));
    // The home folder (the test's $HOME, above the fixture) reads as "~".
    QVERIFY(prefs.startsWith(QDir::homePath() + "/"));
    // For example, a home of "/h" and a leftover at "/h/L/P.plist" read as "~/L/P.plist": the home
    // prefix is cut and "~" is put in its place.
    QCOMPARE(textOf(within(row, "orphanPath")), "~" + prefs.mid(QDir::homePath().size()));
    QCOMPARE(textOf(within(row, "orphanReviewBadge")), QStringLiteral("Review"));
    // Rows tell assistive tools what they are and name their leftover or group.
    QQuickItem *rowEntry = waitForItem("orphanEntry:" + prefs);
    // Both leftover entries and group rows report the ListItem role, and their accessible names
    // are the file name and the group name.
    QCOMPARE(ViewHarness::accessibleProperty(rowEntry, "role").toInt(), int(QAccessible::ListItem));
    QCOMPARE(ViewHarness::accessibleName(rowEntry), QStringLiteral("GoneAlpha.plist"));
    QCOMPARE(ViewHarness::accessibleProperty(alpha, "role").toInt(), int(QAccessible::ListItem));
    QCOMPARE(ViewHarness::accessibleName(alpha), QStringLiteral("GoneAlpha"));
    // GoneBeta stays collapsed: opening one group doesn't open the others.
    QVERIFY(!m_views->item("orphanRow:" + idOf(m_controller->fixture.userLibraryPath("Preferences/GoneBeta.plist"))));

    // With nothing selected: "Reveal" reveals the first leftover of the first group; the
    // buttons that need a selection are disabled, and Return does nothing.
    QVERIFY(m_views->item("selectAllOrphansButton")->isEnabled());
    QVERIFY(!m_views->item("selectNoOrphansButton")->isEnabled());
    QQuickItem *move = m_views->item("moveOrphansButton");
    QVERIFY(!move->isEnabled());
    // Return is pressed with nothing selected. After 50 ms no cleanup has started and the sheet is
    // still open.
    m_views->key(Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(!m_controller->model->isCleanupRunning());
    QVERIFY(m_controller->model->advancedDestination());
    QQuickItem *reveal = m_views->item("revealOrphanButton");
    QVERIFY(reveal->isEnabled());
    m_views->click(reveal);
    // The revealer records each reveal as a list of URLs. With nothing selected, the first and
    // only reveal holds the first candidate of the first group.
    QCOMPARE(m_controller->revealer->revealed,
             QList<QList<QUrl>>{{m_controller->model->orphanGroups().first().candidates().first().url()}});

    // The row's own reveal button shows its leftover and leaves the selection alone.
    QCOMPARE(ViewHarness::accessibleName(within(row, "orphanRevealButton")),
             QStringLiteral("Reveal GoneAlpha.plist in Finder"));
    m_views->click(within(row, "orphanRevealButton"));
    // The row's own button reveals just its own path, recorded as the latest reveal.
    QCOMPARE(m_controller->revealer->revealed.last(), QList<QUrl>{QUrl::fromLocalFile(prefs)});
    QVERIFY(m_controller->model->selectedOrphanCandidateIDs().isEmpty());
    m_views->saveScreens("leftovers");

    // The footer's note has no line limit: at the window's smallest size it wraps, whole.
    QCOMPARE(m_views->window()->size(), QSize(820, 560));
    QQuickItem *note = m_views->item("leftoversFooterNote");
    // The note is not truncated, its height covers its content, and its bottom lies within the
    // footer's bottom in scene coordinates.
    QVERIFY(!note->property("truncated").toBool());
    QVERIFY(note->height() >= note->property("contentHeight").toReal());
    QVERIFY(note->mapRectToScene(QRectF(0, 0, note->width(), note->height())).bottom()
            <= m_views->item("leftoversFooter")->mapRectToScene(QRectF(0, 0, 1, m_views->item("leftoversFooter")->height())).bottom());
    m_views->saveScreens("leftovers-footer");
}

void SheetViewsTest::groupSelection()
{
    addOrphans();
    startWindow();
    openLeftovers();
    QQuickItem *groupBox = waitForItem("groupCheckBox:GoneAlpha");
    m_views->click(m_views->item("disclosure:GoneAlpha"));
    const QString prefs = idOf(m_controller->fixture.userLibraryPath("Preferences/GoneAlpha.plist"));
    const QString caches = idOf(m_controller->fixture.userLibraryPath("Caches/GoneAlpha"));
    QQuickItem *prefsRow = waitForItem("orphanRow:" + prefs);
    QVERIFY(prefsRow);

    // Ticking the group ticks its rows; unticking one row unticks the group only.
    m_views->click(groupBox);
    // Clicking the group box selects both GoneAlpha candidates, the plist and the cache folder.
    // The sets are compared without regard to order.
    QCOMPARE(m_controller->model->selectedOrphanCandidateIDs(), (QSet<QString>{prefs, caches}));
    QTRY_VERIFY(groupBox->property("checked").toBool());
    // The row is looked up again by name, so the checks below do not rely on the earlier pointer.
    prefsRow = waitForItem("orphanRow:" + prefs);
    QTRY_VERIFY(within(waitForItem("orphanRow:" + caches), "orphanCheckBox")->property("checked").toBool());
    // Unticking the plist leaves only the cache folder selected, and the group box turns unchecked
    // because its members are no longer all ticked.
    m_views->click(within(prefsRow, "orphanCheckBox"));
    QCOMPARE(m_controller->model->selectedOrphanCandidateIDs(), QSet<QString>{caches});
    QTRY_VERIFY(!groupBox->property("checked").toBool());
    QVERIFY(within(waitForItem("orphanRow:" + caches), "orphanCheckBox")->property("checked").toBool());
    QVERIFY(!within(waitForItem("orphanRow:" + prefs), "orphanCheckBox")->property("checked").toBool());
    QCOMPARE(textOf(m_views->item("orphanSelectionSummary")), m_controller->model->orphanSelectionSummary());
    m_views->saveScreens("leftovers-selection");

    // "All" then disables itself; "None" clears the selection and disables the move.
    QQuickItem *all = m_views->item("selectAllOrphansButton");
    m_views->click(all);
    // Three is every leftover from addOrphans: two in GoneAlpha and one in GoneBeta.
    QCOMPARE(m_controller->model->selectedOrphanCandidateIDs().size(), 3);
    QTRY_VERIFY(!all->isEnabled());
    QQuickItem *none = m_views->item("selectNoOrphansButton");
    QVERIFY(none->isEnabled());
    QVERIFY(m_views->item("moveOrphansButton")->isEnabled());
    m_views->click(none);
    QVERIFY(m_controller->model->selectedOrphanCandidateIDs().isEmpty());
    QTRY_VERIFY(!m_views->item("moveOrphansButton")->isEnabled());
    QVERIFY(all->isEnabled());
}

void SheetViewsTest::expansionSurvivesARescan()
{
    addOrphans();
    startWindow();
    openLeftovers();
    m_views->click(waitForItem("disclosure:GoneBeta"));
    const QString beta = idOf(m_controller->fixture.userLibraryPath("Preferences/GoneBeta.plist"));
    QVERIFY(waitForItem("orphanRow:" + beta));
    m_views->click(m_views->item("groupCheckBox:GoneBeta"));
    // The group box selects GoneBeta's single leftover.
    QCOMPARE(m_controller->model->selectedOrphanCandidateIDs().size(), 1);

    // The rescan keeps the list while it runs and unticks every box; the group found again
    // is still expanded, the others still collapsed.
    m_controller->files->walkEntryDelayMicroseconds = 300000;
    m_views->click(m_views->item("scanOrphansButton"));
    QQuickItem *scan = m_views->item("scanOrphansButton");
    QTRY_COMPARE(textOf(scan), QStringLiteral("Scanning..."));
    // The group list stays in place during the rescan rather than giving way to the scanning
    // state.
    QVERIFY(m_views->item("orphanGroupList"));
    QTRY_VERIFY(!m_views->item("groupCheckBox:GoneBeta")->property("checked").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isOrphanScanRunning(), hangBoundMs);
    QTRY_COMPARE(textOf(scan), QStringLiteral("Scan"));
    // After the rescan, GoneBeta's row is shown without another click, while GoneAlpha, never
    // opened, still has no rows.
    QVERIFY(m_views->item("orphanRow:" + beta));
    QVERIFY(!m_views->item("orphanRow:" + idOf(m_controller->fixture.userLibraryPath("Preferences/GoneAlpha.plist"))));
}

// A rescan that finds an open group with other leftovers shows them in its place, below the
// group's row, and the list stays a consistent model throughout.
void SheetViewsTest::rescanChangesAnOpenGroup()
{
    addOrphans();
    startWindow();
    openLeftovers();
    QQuickItem *list = waitForItem("orphanGroupList");
    QVERIFY(list);
    // The list's model is checked by QAbstractItemModelTester for the rest of the test. Any
    // inconsistent insert, remove or change signal during the disclosures and the rescan fails the
    // test through QtTest.
    auto *rows = qobject_cast<QAbstractItemModel *>(list->property("model").value<QObject *>());
    QVERIFY(rows);
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_views->click(waitForItem("disclosure:GoneAlpha"));
    // Four rows: two group rows plus GoneAlpha's two leftovers. Opening GoneBeta then adds its one
    // leftover, for five.
    QTRY_COMPARE(list->property("count").toInt(), 4);
    m_views->click(waitForItem("disclosure:GoneBeta"));
    QTRY_COMPARE(list->property("count").toInt(), 5);

    // GoneAlpha is found again with a third leftover.
    const QString support = m_controller->fixture.userLibrary().file("Application Support/GoneAlpha/data", "s");
    m_views->click(m_views->item("scanOrphansButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isOrphanScanRunning(), hangBoundMs);
    // Six rows: GoneAlpha now shows three leftovers.
    QTRY_COMPARE(list->property("count").toInt(), 6);
    const QHash<int, QByteArray> names = rows->roleNames();
    QStringList shown;
    // Flattens the model through its role names: a group row gives its group id, and a leftover
    // row gives its candidate id indented by two spaces. Comparing this with the model's groups in
    // order shows each leftover listed directly under its own group.
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row, 0);
        shown.append(index.data(names.key("isGroup")).toBool() ? index.data(names.key("groupId")).toString()
                                                                : "  " + index.data(names.key("candidateId")).toString());
    }
    QStringList expected;
    for (const OrphanGroup &group : m_controller->model->orphanGroups()) {
        expected.append(group.id());
        for (const FileCandidate &candidate : group.candidates())
            expected.append("  " + candidate.id());
    }
    QVERIFY(expected.contains("  " + idOf(QFileInfo(support).path())));
    QCOMPARE(shown, expected);
    QVERIFY(waitForItem("orphanRow:" + idOf(QFileInfo(support).path())));
}

void SheetViewsTest::blockedLeftoverRow()
{
    // The scanner blocks only system paths, which no fixture holds: the row is made over a
    // blocked leftover directly.
    startWindow();
    // A caches candidate under /System of size 0, with both trailing flags true, unlike the
    // leftover helper's false, true.
    FileCandidate blocked(QUrl::fromLocalFile(QStringLiteral("/System/Library/Caches/com.gone.cache")),
                          CandidateCategory::caches, Confidence::review,
                          Evidence(QStringLiteral("Scanner"), QStringLiteral("Protected."), QStringLiteral("com.gone")),
                          0, std::nullopt, true, true);
    // The component is made in the window's engine so the Korvane.Views import resolves. The row
    // is created on its own with the model and the candidate's row fields, then parented into the
    // window's content to be shown.
    QQmlComponent component(qmlEngine(m_views->window()));
    component.setData("import QtQuick\nimport Korvane.Views\nOrphanCandidateRow { width: 600 }", QUrl());
    // The row is owned by the unique_ptr and is deleted when the test function returns.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(m_controller->model.get())},
         {QStringLiteral("candidate"), CandidateRows::fields(blocked, false, QDir::homePath())}}));
    auto *row = qobject_cast<QQuickItem *>(object.get());
    QVERIFY2(row, qPrintable(component.errorString()));
    row->setParentItem(m_views->window()->contentItem());

    QQuickItem *box = within(row, "orphanCheckBox");
    // The box of a blocked row is disabled and unticked, though the row still shows the Review
    // badge.
    QVERIFY(!box->isEnabled());
    QVERIFY(!box->property("checked").toBool());
    QCOMPARE(textOf(within(row, "orphanReviewBadge")), QStringLiteral("Review"));
    // The row's tint alpha is about 0.42 under the default palette and about 0.34 after
    // usePalette(true). QTRY waits for the bindings to update. The palette is switched back so the
    // click below, and later tests, run under the default.
    const QColor tint = row->property("color").value<QColor>();
    QVERIFY(qAbs(tint.alphaF() - 0.42) < 0.01);
    ViewHarness::usePalette(true);
    QTRY_VERIFY(qAbs(row->property("color").value<QColor>().alphaF() - 0.34) < 0.01);
    ViewHarness::usePalette(false);
    // Clicking the disabled box selects nothing.
    m_views->click(box);
    QVERIFY(m_controller->model->selectedOrphanCandidateIDs().isEmpty());
}

// Over the reveal button and the "Review" badge their own tooltips show, not the row's.
void SheetViewsTest::orphanRowControlsShowTheirOwnToolTips()
{
    addOrphans();
    startWindow();
    openLeftovers();
    m_views->click(waitForItem("disclosure:GoneAlpha"));
    QQuickItem *row = waitForItem("orphanRow:" + idOf(m_controller->fixture.userLibraryPath("Preferences/GoneAlpha.plist")));
    QVERIFY(row);
    // The row's candidate is a QObject whose helpText is the row's tooltip. The path and the
    // reason show it, while the reveal button and the badge show their own.
    const QObject *candidate = row->property("candidate").value<QObject *>();
    QVERIFY(candidate);
    const QString rowHelp = candidate->property("helpText").toString();
    QVERIFY(!rowHelp.isEmpty());
    QCOMPARE(m_views->toolTipOver(within(row, "orphanPath")), rowHelp);
    QCOMPARE(m_views->toolTipOver(within(row, "orphanRevealButton")), QStringLiteral("Reveal in Finder"));
    QCOMPARE(m_views->toolTipOver(within(row, "orphanReason")), rowHelp);
    QCOMPARE(m_views->toolTipOver(within(row, "orphanReviewBadge")),
             QStringLiteral("Orphan leftovers are never selected automatically. Review the path and reason before "
                            "removing."));
}

void SheetViewsTest::orphanCleanupInTheHistory()
{
    addOrphans();
    startWindow();
    openLeftovers();
    // GoneBeta is selected through its group box without being expanded.
    m_views->click(waitForItem("groupCheckBox:GoneBeta"));
    const QString beta = m_controller->fixture.userLibraryPath("Preferences/GoneBeta.plist");
    const QString alpha = m_controller->fixture.userLibraryPath("Preferences/GoneAlpha.plist");

    // Return is the tab's default action: the sheet closes and the cleanup runs.
    m_views->key(Qt::Key_Return);
    // The sheet closes first (no advanced destination), and then the test waits for the cleanup
    // itself to end.
    QTRY_VERIFY(!m_controller->model->advancedDestination());
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isCleanupRunning(), hangBoundMs);
    // Only the selected leftover is gone. It is found in the test home's .Trash, and GoneAlpha's
    // plist is untouched.
    QVERIFY(!QFileInfo::exists(beta));
    QVERIFY(QFileInfo::exists(alpha));
    QVERIFY(QFileInfo::exists(QDir::homePath() + "/.Trash/GoneBeta.plist"));

    m_views->command("historyCommand");
    // The session shows once it is written.
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->history().isEmpty(), hangBoundMs);
    // The new session is taken as the first entry of the model's history.
    const QString id = m_controller->model->history().first().idText();
    QQuickItem *session = waitForItem("historySession:" + id);
    QVERIFY(session);
    QCOMPARE(textOf(within(session, "sessionName")), QStringLiteral("Orphan Leftovers"));
    // The size column shows KorvaneFormatting::bytes of the session's total moved bytes.
    QCOMPARE(textOf(within(session, "sessionSize")), KorvaneFormatting::bytes(m_controller->model->history().first().totalMovedBytes()));

    // Reopening the tab shows the leftovers that remain, without a rescan.
    m_views->command("leftoversCommand");
    QVERIFY(waitForItem("orphanGroup:GoneAlpha"));
    QVERIFY(!m_views->item("orphanGroup:GoneBeta"));
    // The remaining group is shown from the earlier results; no scan is running.
    QVERIFY(!m_controller->model->isOrphanScanRunning());
}

QString SheetViewsTest::addHugeGroup(int count)
{
    const TreeBuilder &library = m_controller->fixture.userLibrary();
    // Names are padded to four digits, so n = 7 gives "Caches/com.gonebig.huge.0007" and text
    // order matches numeric order. The returned name is the group identity the tests look up under
    // "disclosure:".
    for (int n = 0; n < count; ++n)
        library.file(QStringLiteral("Caches/com.gonebig.huge.%1").arg(n, 4, 10, QLatin1Char('0')), "h");
    return QStringLiteral("com.gonebig.huge");
}

QString SheetViewsTest::addHugeSession(int count)
{
    QList<CleanupHistoryItem> items;
    // These paths exist only in the saved history, never on disk. Each is recorded as moved to
    // "/Users/x/.Trash/huge.<n>", without padding.
    for (int n = 0; n < count; ++n) {
        const QString path = QStringLiteral("/Users/x/Library/Caches/com.gonebig.huge.%1").arg(n, 4, 10, QLatin1Char('0'));
        items.append(historyItem(path, QStringLiteral("/Users/x/.Trash/huge.%1").arg(n), CleanupItemStatus::movedToTrash,
                                 std::nullopt));
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The large session completes now and the small one a day earlier, so the large one lists
    // first.
    const CleanupSession huge = session("Huge", now, items);
    const CleanupSession small = session("Small", now.addDays(-1),
                                         {historyItem("/Users/x/Library/Logs/s", std::nullopt,
                                                      CleanupItemStatus::skippedMissing, std::nullopt),
                                          historyItem("/Users/x/Library/Logs/t", std::nullopt,
                                                      CleanupItemStatus::skippedMissing, std::nullopt)});
    // Saved through HistoryStore before startWindow, so the model loads it when the window starts.
    HistoryStore(m_controller->historyFiles).save({huge, small});
    return huge.idText();
}

QQuickItem *SheetViewsTest::openTabWithLargeGroup(const QString &tab, int count, QString *groupID)
{
    // Leftovers gets the three small orphans plus the huge group. History gets the huge session
    // plus the two-item one. In both cases the list holds more than one group.
    if (tab == QLatin1String("leftovers")) {
        addOrphans();
        *groupID = addHugeGroup(count);
        startWindow();
        openLeftovers();
        return waitForItem("orphanGroupList");
    }
    *groupID = addHugeSession(count);
    startWindow();
    // The history tab is opened through the model rather than through a command.
    m_controller->model->showAdvanced(AdvancedDestination::history);
    return waitForItem("historyList");
}

void SheetViewsTest::largeGroupBuildsOnlyVisibleRows_data()
{
    // Each row gives the tab and the object-name prefix of the member delegates to count.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("rowPrefix");
    QTest::newRow("leftovers") << "leftovers" << "orphanRow:";
    QTest::newRow("history") << "history" << "historyItem:";
}

// An opened group of 400 builds the rows in view (and a few beyond), not one per member;
// scrolled to its end it still holds about a view's worth.
void SheetViewsTest::largeGroupBuildsOnlyVisibleRows()
{
    QFETCH(QString, tab);
    QFETCH(QString, rowPrefix);
    QString groupID;
    QQuickItem *list = openTabWithLargeGroup(tab, 400, &groupID);
    QVERIFY(list);
    // All groups start collapsed, so only a few group rows exist before the disclosure.
    QVERIFY(list->property("count").toInt() < 10); // every group starts collapsed
    m_views->click(waitForItem("disclosure:" + groupID));
    // The test waits for the first member delegate, then gives the list 50 ms to finish building
    // before counting.
    QTRY_VERIFY(!rowsNamed(list, rowPrefix).isEmpty());
    QTest::qWait(50);
    const QList<QQuickItem *> built = rowsNamed(list, rowPrefix);
    const qreal rowHeight = built.first()->height();
    // The view, and the list's cache of 320 pixels on either side.
    const int bound = int((list->height() + 2 * 320) / rowHeight) + 2;
    QVERIFY2(built.size() <= bound, qPrintable(QStringLiteral("%1 rows built").arg(built.size())));
    // The model still holds every member: 400 rows plus the group rows.
    QVERIFY(list->property("count").toInt() > 400);

    // Scrolls straight to the end by setting contentY to contentHeight minus the list's height,
    // then waits 100 ms before counting again.
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    QTest::qWait(100);
    const int atTheEnd = int(rowsNamed(list, rowPrefix).size());
    QVERIFY2(atTheEnd <= bound, qPrintable(QStringLiteral("%1 rows at the end").arg(atTheEnd)));
}

// Selection changes in a large open group update the boxes of the rows that exist; none is
// built again.
void SheetViewsTest::selectionUpdatesRowsInPlace()
{
    QString groupID;
    QQuickItem *list = openTabWithLargeGroup(QStringLiteral("leftovers"), 400, &groupID);
    QVERIFY(list);
    m_views->click(waitForItem("disclosure:" + groupID));
    QTRY_VERIFY(!rowsNamed(list, "orphanRow:").isEmpty());
    QTest::qWait(50);
    // QPointer turns a destroyed delegate into null instead of a dangling pointer, which both
    // everyBox and the final loop detect.
    QList<QPointer<QQuickItem>> rows;
    for (QQuickItem *row : rowsNamed(list, "orphanRow:"))
        rows.append(row);
    // Returns false as soon as any recorded row is gone or any of their boxes differs from
    // `checked`.
    const auto everyBox = [&](bool checked) {
        for (const QPointer<QQuickItem> &row : rows) {
            if (!row || within(row, "orphanCheckBox")->property("checked").toBool() != checked)
                return false;
        }
        return true;
    };

    m_views->click(m_views->item("selectAllOrphansButton"));
    // 403 is the 400 huge leftovers plus the three from addOrphans.
    QCOMPARE(m_controller->model->selectedOrphanCandidateIDs().size(), 403);
    QTRY_VERIFY(everyBox(true));
    m_views->click(m_views->item("selectNoOrphansButton"));
    QTRY_VERIFY(everyBox(false));
    m_views->click(m_views->item("groupCheckBox:" + groupID));
    // The group box selects only its own 400 members.
    QCOMPARE(m_controller->model->selectedOrphanCandidateIDs().size(), 400);
    QTRY_VERIFY(everyBox(true));
    QPointer<QQuickItem> first = rows.first();
    m_views->click(within(first, "orphanCheckBox"));
    QTRY_VERIFY(!within(first, "orphanCheckBox")->property("checked").toBool());
    QVERIFY(!m_views->item("groupCheckBox:" + groupID)->property("checked").toBool());

    // The rows that existed before the changes are the rows there now.
    QList<QQuickItem *> now = rowsNamed(list, "orphanRow:");
    for (const QPointer<QQuickItem> &row : rows)
        QVERIFY2(row && now.contains(row.data()), "a row was built again");
    // The counts match as well, so no extra row was built alongside the old ones.
    QCOMPARE(now.size(), rows.size());
}

void SheetViewsTest::keyboardWalksLongList_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("leftovers") << "leftovers";
    QTest::newRow("history") << "history";
}

// Tab brings the focus into the list; Down walks every row of an opened group of 40, Page
// Down and Page Up a page at a time, End and Home to the ends; each focused row is in view
// and shows its ring.
void SheetViewsTest::keyboardWalksLongList()
{
    QFETCH(QString, tab);
    QString groupID;
    QQuickItem *list = openTabWithLargeGroup(tab, 40, &groupID);
    QVERIFY(list);
    // The tab opens with the focus on its list; away from it, Tab brings it back.
    QTRY_VERIFY(focusedRow(list));
    m_views->key(Qt::Key_Tab);
    QVERIFY(!focusedRow(list));
    QTest::qWait(100);
    const QImage before = m_views->window()->grabWindow();
    for (int press = 0; press < 30 && !focusedRow(list); ++press)
        m_views->key(Qt::Key_Tab);
    QVERIFY2(focusedRow(list), "Tab does not reach the list's rows");

    // Down to the large group's row, which Right opens.
    for (int press = 0; press < 5 && !focusedRow(list)->objectName().endsWith(":" + groupID); ++press)
        m_views->key(Qt::Key_Down);
    QVERIFY(focusedRow(list)->objectName().endsWith(":" + groupID));
    m_views->key(Qt::Key_Right);
    // Right opens the group, and the member count then pushes the row count past 40.
    QTRY_VERIFY(list->property("count").toInt() > 40);
    const int count = list->property("count").toInt();

    // Whether the focused row is in view; the failure names the step.
    const auto inView = [&](const char *step) {
        QQuickItem *row = focusedRow(list);
        if (row && insideView(row, list))
            return true;
        qWarning("%s: row %d %s", step, list->property("currentIndex").toInt(), row ? "outside the view" : "without the focus");
        return false;
    };
    m_views->key(Qt::Key_Home);
    QVERIFY(inView("Home"));
    QCOMPARE(list->property("currentIndex").toInt(), 0);
    QVERIFY(m_views->focusRingDrawn(focusedRow(list), before));
    // Each Down moves exactly one row, and every index from 1 to the last is visited and in view.
    for (int row = 1; row < count; ++row) {
        m_views->key(Qt::Key_Down);
        QCOMPARE(list->property("currentIndex").toInt(), row);
        QVERIFY(inView("Down"));
    }
    m_views->saveScreens(tab + "-keyboard");
    m_views->key(Qt::Key_Home);
    QVERIFY(inView("Home"));
    // Each Page Down must move more than one row, unless it lands on the last row. The 20-press
    // bound ends the loop if paging stalls.
    for (int previous = 0, presses = 0; previous < count - 1; ++presses) {
        QVERIFY(presses < 20);
        m_views->key(Qt::Key_PageDown);
        QVERIFY(inView("Page Down"));
        const int reached = list->property("currentIndex").toInt();
        QVERIFY(reached > previous + 1 || reached == count - 1);
        previous = reached;
    }
    // Mirrors the loop above: Page Up must move more than one row back, unless it reaches row 0.
    for (int previous = count - 1, presses = 0; previous > 0; ++presses) {
        QVERIFY(presses < 20);
        m_views->key(Qt::Key_PageUp);
        QVERIFY(inView("Page Up"));
        const int reached = list->property("currentIndex").toInt();
        QVERIFY(reached < previous - 1 || reached == 0);
        previous = reached;
    }
    m_views->key(Qt::Key_End);
    QVERIFY(inView("End"));
    QCOMPARE(list->property("currentIndex").toInt(), count - 1);

    // Scrolled away with the pointer, the list shows its focused row again when the focus
    // comes back into it.
    m_views->key(Qt::Key_Home);
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    QTest::qWait(50);
    m_views->key(Qt::Key_Tab);
    QVERIFY(!focusedRow(list));
    m_views->key(Qt::Key_Backtab);
    QVERIFY(inView("Shift+Tab back into the list"));
    QCOMPARE(list->property("currentIndex").toInt(), 0);
}

// Space ticks the focused row's box, a group's or a leftover's; Left goes from a leftover to
// its group and closes it, Right opens it.
void SheetViewsTest::keyboardTicksAndOpens()
{
    addOrphans();
    startWindow();
    openLeftovers();
    QQuickItem *list = waitForItem("orphanGroupList");
    QVERIFY(list);
    for (int press = 0; press < 30 && !focusedRow(list); ++press)
        m_views->key(Qt::Key_Tab);
    QVERIFY(focusedRow(list));
    // The first row to take the focus is GoneAlpha's group row.
    QCOMPARE(focusedRow(list)->objectName(), QStringLiteral("orphanGroup:GoneAlpha"));
    const QString prefs = idOf(m_controller->fixture.userLibraryPath("Preferences/GoneAlpha.plist"));
    const QString caches = idOf(m_controller->fixture.userLibraryPath("Caches/GoneAlpha"));

    // Space on a group row ticks all of its leftovers, like its box.
    m_views->key(Qt::Key_Space);
    QCOMPARE(m_controller->model->selectedOrphanCandidateIDs(), (QSet<QString>{prefs, caches}));
    m_views->key(Qt::Key_Right);
    QTRY_COMPARE(list->property("count").toInt(), 4);
    // The second Down lands on the plist's entry below the group row.
    m_views->key(Qt::Key_Down);
    m_views->key(Qt::Key_Down);
    QCOMPARE(focusedRow(list)->objectName(), "orphanEntry:" + prefs);
    m_views->key(Qt::Key_Space);
    // Space on a leftover unticks only that leftover, and the group box turns unchecked.
    QCOMPARE(m_controller->model->selectedOrphanCandidateIDs(), QSet<QString>{caches});
    QTRY_VERIFY(!within(m_views->item("orphanRow:" + prefs), "orphanCheckBox")->property("checked").toBool());
    QVERIFY(!m_views->item("groupCheckBox:GoneAlpha")->property("checked").toBool());
    // Space again reticks the plist, so every member is ticked and the group box is checked again.
    m_views->key(Qt::Key_Space);
    QTRY_VERIFY(m_views->item("groupCheckBox:GoneAlpha")->property("checked").toBool());

    // The first Left moves the focus from the leftover to its group. The second closes the group,
    // leaving two rows.
    m_views->key(Qt::Key_Left);
    QCOMPARE(focusedRow(list)->objectName(), QStringLiteral("orphanGroup:GoneAlpha"));
    m_views->key(Qt::Key_Left);
    QTRY_COMPARE(list->property("count").toInt(), 2);
    QTRY_VERIFY(!m_views->item("orphanRow:" + prefs));
    // The tab's default action stays on Return.
    m_views->key(Qt::Key_Return);
    QTRY_VERIFY(!m_controller->model->advancedDestination());
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isCleanupRunning(), hangBoundMs);
    // The screen of the outcome has the focus on Done, with its ring.
    QCOMPARE(m_controller->model->mode(), KorvaneMode::success);
    QQuickItem *done = waitForItem("doneButton");
    QTRY_VERIFY(done->hasActiveFocus());
    QVERIFY(done->property("visualFocus").toBool());
    m_views->key(Qt::Key_Space);
    QTRY_COMPARE(m_controller->model->mode(), KorvaneMode::drop);
}

void SheetViewsTest::inventoryColumns()
{
    // Zenthrop has a bundle identifier and Quillor has none, so Quillor's row is named after its
    // application path, and its detail shows that path.
    m_controller->addApp("Zenthrop", QStringLiteral("com.zen.zenthrop"));
    m_controller->addApp("Quillor", std::nullopt);
    // Slow walks hold the sizes back, so the rows show the listing's size first.
    m_controller->files->walkEntryDelayMicroseconds = 100000;
    startWindow();
    m_controller->model->showAdvanced(AdvancedDestination::inventory);
    QVERIFY(waitForItem("inventoryHeader"));
    QQuickItem *zen = waitForItem("inventoryRow:com.zen.zenthrop");
    const QString quillorPath = m_controller->fixture.applicationsPath("Quillor.app");
    QQuickItem *quill = waitForItem("inventoryRow:" + quillorPath);
    QVERIFY(zen && quill);
    QCOMPARE(textOf(within(zen, "inventoryName")), QStringLiteral("Zenthrop"));
    QCOMPARE(textOf(within(zen, "inventoryDetail")), QStringLiteral("com.zen.zenthrop"));
    QCOMPARE(textOf(within(quill, "inventoryDetail")), quillorPath);
    QCOMPARE(textOf(within(zen, "inventorySource")), QStringLiteral("Direct Download"));
    QCOMPARE(textOf(within(zen, "inventoryArchitecture")), QStringLiteral("Unknown"));
    // "Zero KB" is what the row shows while the slow walks hold the real size back.
    QCOMPARE(textOf(within(zen, "inventorySize")), QStringLiteral("Zero KB"));
    QCOMPARE(textOf(within(zen, "inventoryModified")),
             KorvaneFormatting::shortDate(m_controller->model->apps().first().lastModified()));

    // The columns stand under their titles.
    for (const char *column : {"Source", "Architecture", "Size", "Modified"}) {
        QQuickItem *title = m_views->item(QStringLiteral("title:") + column);
        QQuickItem *cell = within(zen, QStringLiteral("inventory") + column);
        QVERIFY2(title && cell, column);
        QCOMPARE(title->mapToScene({0, 0}).x(), cell->mapToScene({0, 0}).x());
        QCOMPARE(title->width(), cell->width());
    }
    // Once the measured size arrives the text changes, and the same item is still found under the
    // row's name.
    QTRY_VERIFY_WITH_TIMEOUT(textOf(within(zen, "inventorySize")) != QStringLiteral("Zero KB"), hangBoundMs);
    QCOMPARE(m_views->item("inventoryRow:com.zen.zenthrop"), zen); // the row was updated, not rebuilt
    m_views->saveScreens("inventory");
}

void SheetViewsTest::historySessions()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One item for each message case: a failure with an error text, an emptied container with and
    // without a trash path, a skipped missing item, and a move to the Trash in the newer session.
    const CleanupHistoryItem failed = historyItem("/Users/x/Library/Caches/a", std::nullopt, CleanupItemStatus::failed,
                                                  QStringLiteral("“a” couldn’t be moved. Operation not permitted."));
    const CleanupHistoryItem emptied = historyItem("/Users/x/Library/Containers/b", std::nullopt,
                                                   CleanupItemStatus::emptiedToTrash, std::nullopt);
    const CleanupHistoryItem emptiedToTrash = historyItem("/Users/x/Library/Containers/c", QStringLiteral("/Users/x/.Trash/c"),
                                                          CleanupItemStatus::emptiedToTrash, std::nullopt);
    const CleanupHistoryItem missing = historyItem("/Users/x/Library/Logs/d", std::nullopt,
                                                   CleanupItemStatus::skippedMissing, std::nullopt);
    const CleanupHistoryItem moved = historyItem("/Applications/Newer.app", QStringLiteral("/Users/x/.Trash/Newer.app"),
                                                 CleanupItemStatus::movedToTrash, std::nullopt);
    const CleanupSession newer = session("Newer", now, {moved});
    const CleanupSession older = session("Older", now.addDays(-1), {failed, emptied, emptiedToTrash, missing});
    HistoryStore(m_controller->historyFiles).save({newer, older});
    startWindow();
    m_controller->model->showAdvanced(AdvancedDestination::history);

    // Newest first; every session starts collapsed.
    QQuickItem *first = waitForItem("historySession:" + newer.idText());
    QQuickItem *second = waitForItem("historySession:" + older.idText());
    QVERIFY(first && second);
    // The newer session lies above the older one in the scene.
    QVERIFY(first->mapToScene({0, 0}).y() < second->mapToScene({0, 0}).y());
    QCOMPARE(textOf(within(second, "sessionName")), QStringLiteral("Older"));
    QCOMPARE(textOf(within(second, "sessionDate")), KorvaneFormatting::shortDate(older.completedAt()));
    QCOMPARE(textOf(within(second, "sessionSize")), KorvaneFormatting::bytes(older.totalMovedBytes()));
    // Collapsed: the older session's items have no delegates yet.
    QVERIFY(!m_views->item("historyItem:" + failed.idText()));
    QCOMPARE(ViewHarness::accessibleProperty(second, "role").toInt(), int(QAccessible::ListItem));
    QCOMPARE(ViewHarness::accessibleName(second), QStringLiteral("Older"));

    // The focused session opens and closes with Space, Return and Enter; a click on a session
    // makes it current.
    QQuickItem *list = waitForItem("historyList");
    // The list starts with the focus on the first session row. Clicking the second session's date
    // makes it current and also opens it.
    QTRY_COMPARE(focusedRow(list), first);
    m_views->click(within(second, "sessionDate"));
    QTRY_COMPARE(focusedRow(list), second);
    QVERIFY(waitForItem("historyItem:" + failed.idText()));
    // Each key toggles the focused session from whatever state it is in, and the focus stays on
    // the session's row.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        const bool open = m_views->item("historyItem:" + failed.idText());
        m_views->key(key);
        QTRY_COMPARE(bool(m_views->item("historyItem:" + failed.idText())), !open);
        QCOMPARE(focusedRow(list), second);
    }
    // The three toggles began from open and left it closed, so Space reopens it.
    m_views->key(Qt::Key_Space);
    QTRY_VERIFY(m_views->item("historyItem:" + failed.idText()));
    // On an item's row the keys leave its session open.
    m_views->key(Qt::Key_Down);
    // An item row's accessible name is its original path, and it reports the ListItem role.
    QCOMPARE(ViewHarness::accessibleName(focusedRow(list)), QStringLiteral("/Users/x/Library/Caches/a"));
    QCOMPARE(ViewHarness::accessibleProperty(focusedRow(list), "role").toInt(), int(QAccessible::ListItem));
    // Space and Return on an item's row leave its session open. Up then returns to the session,
    // where Space closes it.
    m_views->key(Qt::Key_Space);
    m_views->key(Qt::Key_Return);
    QVERIFY(m_views->item("historyItem:" + failed.idText()));
    m_views->key(Qt::Key_Up);
    m_views->key(Qt::Key_Space);
    QTRY_VERIFY(!m_views->item("historyItem:" + failed.idText()));

    // Reopens the older session with the pointer, for the item line checks below.
    m_views->click(m_views->item("disclosure:" + older.idText()));
    const auto line = [&](const CleanupHistoryItem &item, const char *name) {
        return textOf(within(waitForItem("historyItem:" + item.idText()), name));
    };
    // Path, message, status and symbol lines are read from each item's row. The status shows the
    // enum name as it stands.
    QCOMPARE(line(failed, "historyItemPath"), QStringLiteral("/Users/x/Library/Caches/a"));
    QCOMPARE(line(failed, "historyItemMessage"), *failed.errorMessage());
    QCOMPARE(line(failed, "historyItemStatus"), QStringLiteral("failed"));
    // An emptied container without a trash path gets a fixed note, while one with a trash path
    // shows "Trash: " and the path.
    QCOMPARE(line(emptied, "historyItemMessage"),
             QStringLiteral("Container contents moved to Trash; macOS keeps the empty container folder."));
    QCOMPARE(line(emptiedToTrash, "historyItemMessage"), QStringLiteral("Trash: /Users/x/.Trash/c"));
    QCOMPARE(line(missing, "historyItemMessage"), QStringLiteral("<none>")); // no message line
    QCOMPARE(line(missing, "historyItemStatus"), QStringLiteral("skippedMissing"));
    QCOMPARE(within(waitForItem("historyItem:" + failed.idText()), "historyItemSymbol")->property("symbol").toString(),
             QStringLiteral("xmark.octagon"));
    // The newer session is still collapsed, so its moved item has no row.
    QVERIFY(!m_views->item("historyItem:" + moved.idText()));
    m_views->saveScreens("history");
}

void SheetViewsTest::emptyHistory()
{
    startWindow();
    m_controller->model->showAdvanced(AdvancedDestination::history);
    QQuickItem *empty = waitForItem("historyEmptyState");
    QVERIFY(empty);
    QCOMPARE(textOf(within(empty, "emptyStateTitle")), QStringLiteral("No cleanup history"));
    m_views->saveScreens("history-empty");
}

void SheetViewsTest::tabTakesTheFocus_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("focused"); // a row's name, or a control's
    // The history row's name is a prefix; the test appends the saved session's identity to it.
    QTest::newRow("leftovers") << "leftovers" << "orphanGroup:GoneAlpha";
    QTest::newRow("leftovers, none found") << "leftovers" << "scanOrphansButton";
    QTest::newRow("inventory") << "inventory" << "inventoryRow:com.zen.zenthrop";
    QTest::newRow("history") << "history" << "historySession:";
}

// The tab, when it opens, has the focus on its list's current row, or on its Scan button when
// it has no list.
void SheetViewsTest::tabTakesTheFocus()
{
    QFETCH(QString, tab);
    QFETCH(QString, focused);
    // Only the first row adds orphans. In "none found" the scan finds nothing, so the Scan button
    // is expected to take the focus.
    if (focused.startsWith(QLatin1String("orphanGroup")))
        addOrphans();
    m_controller->addApp("Zenthrop", QStringLiteral("com.zen.zenthrop"));
    if (tab == QLatin1String("history")) {
        // An empty session is enough to give the history list one row to focus.
        const CleanupSession only = session("Only", QDateTime::currentDateTimeUtc(), {});
        HistoryStore(m_controller->historyFiles).save({only});
        focused += only.idText();
    }
    startWindow();
    const QHash<QString, AdvancedDestination> destinations{{"leftovers", AdvancedDestination::leftovers},
                                                           {"inventory", AdvancedDestination::inventory},
                                                           {"history", AdvancedDestination::history}};
    // Tab moves the focus before the tab opens, so the focus checked afterwards must come from the
    // opening itself.
    m_views->key(Qt::Key_Tab);
    m_controller->model->showAdvanced(destinations.value(tab));
    // Waits for any orphan scan to finish; for the tabs that start no scan this passes at once.
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->model->isOrphanScanRunning(), hangBoundMs);
    QQuickItem *control = waitForItem(focused);
    QVERIFY(control);
    QTRY_VERIFY(control->hasActiveFocus());
    // The data tag becomes part of the file name: "leftovers, none found" gives
    // "focus-tab-leftovers-none-found".
    m_views->saveScreens("focus-tab-" + QString::fromLatin1(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-'));
}

// Expands to the test's main function, run under a QGuiApplication.
KORVANE_TEST_MAIN_WITH_APPLICATION(QGuiApplication, SheetViewsTest)
#include "tst_sheetviews.moc"
