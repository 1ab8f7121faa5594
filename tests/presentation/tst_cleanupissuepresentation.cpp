/*
 * Tests CleanupIssuePresentation::make, which turns a cleanup history item and a Full Disk Access
 * status into an issue kind, a primary message, a trimmed raw error and a list of recommended
 * actions. It also tests CleanupIssueActions::recommendedActions, which merges the actions of
 * several presentations. The classification rows are grouped by rule in the order the rules are
 * tried, and several rows show which rule wins when more than one could match. Local switches turn
 * enum values into names, so rows can state the expected kind and actions as plain strings.
 */
#include "KorvaneTestMain.h"
#include "SampleRecords.h"
#include "presentation/CleanupIssueActions.h"
#include "presentation/CleanupIssuePresentation.h"

#include <algorithm>

// These declarations let QTest data columns and QFETCH carry the enums and CleanupHistoryItem.
Q_DECLARE_METATYPE(CandidateCategory)
Q_DECLARE_METATYPE(CleanupItemStatus)
Q_DECLARE_METATYPE(FullDiskAccessStatus)
Q_DECLARE_METATYPE(CleanupHistoryItem)

namespace {

using Action = CleanupIssueRecommendedAction;
using Category = CandidateCategory;
using Status = CleanupItemStatus;
using Access = FullDiskAccessStatus;

// Fixed primary messages that the rows expect for each kind. Only the administrator approval
// message varies, because it is built from the item's name.
const QString finderMessage =
    QStringLiteral("Finder needs Automation permission before Korvane can ask it to move this item.");
const QString diskAccessMessage =
    QStringLiteral("Full Disk Access may be needed for this user Library item. If you just enabled "
                   "it, quit and reopen Korvane, then retry.");
const QString adminIncompleteMessage =
    QStringLiteral("Administrator move did not complete for this item.");
const QString couldNotMoveMessage = QStringLiteral("Item could not be moved to Trash.");
// Once trimmed, this text is shown as the primary message itself, whether the item is a bundle or
// not.
const QString cancelMessage =
    QStringLiteral("Administrator approval was canceled. Foo was not moved.");

const QString appBundle = QStringLiteral("/Applications/Foo.app");
const QString caches = QStringLiteral("/Users/me/Library/Caches/com.foo.Foo");
const QString support = QStringLiteral("/Users/me/Library/Application Support/Foo");

// Expected action names, in the order recommendedActions returns them for a single presentation.
const QStringList finderActions{"openAutomationSettings", "moveWithFinder", "reveal"};
const QStringList retryReveal{"retry", "reveal"};
const QStringList diskAccessActions{"openFullDiskAccess", "retry", "reveal"};
const QStringList revealOnly{"reveal"};

// A QVariant column holds an optional text: invalid for none.
std::optional<QString> optionalText(const QVariant &value)
{
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// A value outside the listed cases gives an empty string, which fails the row's kind comparison
// instead of crashing.
QString kindName(CleanupIssueKind kind)
{
    switch (kind) {
    case CleanupIssueKind::adminOwnedApp: return QStringLiteral("adminOwnedApp");
    case CleanupIssueKind::administratorRecoveryFailed: return QStringLiteral("administratorRecoveryFailed");
    case CleanupIssueKind::fullDiskAccessLikelyNeeded: return QStringLiteral("fullDiskAccessLikelyNeeded");
    case CleanupIssueKind::finderAutomationDenied: return QStringLiteral("finderAutomationDenied");
    case CleanupIssueKind::generic: return QStringLiteral("generic");
    }
    return {};
}

QString actionName(Action action)
{
    switch (action) {
    case Action::reveal: return QStringLiteral("reveal");
    case Action::retry: return QStringLiteral("retry");
    case Action::moveWithFinder: return QStringLiteral("moveWithFinder");
    case Action::openFullDiskAccess: return QStringLiteral("openFullDiskAccess");
    case Action::openAutomationSettings: return QStringLiteral("openAutomationSettings");
    }
    return {};
}

// Only path, category, status and error vary across rows; the candidate's other fields are fixed
// by SampleRecords.
CleanupHistoryItem issueItem(const QString &path, Category category, Status status,
                             std::optional<QString> error = std::nullopt)
{
    return SampleRecords::item(SampleRecords::candidate(path, 4096, category), status,
                               std::move(error));
}

} // namespace

class TestCleanupIssuePresentation : public QObject {
    Q_OBJECT

private slots:
    void classifiesItem_data();
    void classifiesItem();
    void bundleFolderURLIsNamedWithoutExtension();
    void recommendedActionsAreTheUnion_data();
    void recommendedActionsAreTheUnion();
};

// Each row gives an item's path, category, status and error text, plus the access status. It then
// gives the expected kind name, message, raw error and action names. Rules are tried in order and
// the first match decides, so a text that fits several rules lands in the earliest one.
void TestCleanupIssuePresentation::classifiesItem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Category>("category");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QVariant>("error");
    QTest::addColumn<Access>("access");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariant>("rawError");
    QTest::addColumn<QStringList>("actions");

    // An invalid QVariant means no error text, both as input and as the expected rawError.
    const QVariant none;
    // This text would also fit the bundle rule, but rule 1 comes first.
    const QString notPermitted = QStringLiteral("“Foo.app” couldn’t be moved: Operation not permitted.");

    // Rule 1: refused Finder or permission requests, before every other rule.
    QTest::newRow("not permitted beats the bundle rule")
        << appBundle << Category::appBundle << Status::failed << QVariant(notPermitted)
        << Access::unknown << "finderAutomationDenied" << finderMessage << QVariant(notPermitted)
        << finderActions;
    // Phrases such as automation, apple event, appleevents, not authorized, not allowed and not
    // permitted match regardless of case. Each of them gives finderAutomationDenied.
    QTest::newRow("automation, upper case")
        << caches << Category::caches << Status::failed << QVariant("AUTOMATION refused")
        << Access::likelyGranted << "finderAutomationDenied" << finderMessage
        << QVariant("AUTOMATION refused") << finderActions;
    QTest::newRow("apple event, mixed case")
        << caches << Category::caches << Status::failed << QVariant("Apple Event timed out")
        << Access::likelyGranted << "finderAutomationDenied" << finderMessage
        << QVariant("Apple Event timed out") << finderActions;
    QTest::newRow("appleevents")
        << caches << Category::caches << Status::failed << QVariant("AppleEvents error -1743")
        << Access::likelyGranted << "finderAutomationDenied" << finderMessage
        << QVariant("AppleEvents error -1743") << finderActions;
    // The error also mentions an administrator move, yet rule 1 is tried before rule 3.
    QTest::newRow("not authorized beats the administrator rule")
        << support << Category::supportFiles << Status::failed
        << QVariant("Administrator move: Not Authorized") << Access::unknown
        << "finderAutomationDenied" << finderMessage
        << QVariant("Administrator move: Not Authorized") << finderActions;
    // Rule 1 reads the error text even when the item was skipped rather than failed.
    QTest::newRow("not allowed on a skipped item")
        << caches << Category::caches << Status::skippedMissing << QVariant("Not Allowed.")
        << Access::likelyGranted << "finderAutomationDenied" << finderMessage
        << QVariant("Not Allowed.") << finderActions;

    // Rule 2: application bundles, and anything under /Applications/.
    QTest::newRow("bundle with the cancel message, trimmed")
        << appBundle << Category::appBundle << Status::failed
        << QVariant(" \n" + cancelMessage + "\n\t") << Access::unknown << "adminOwnedApp"
        << cancelMessage << QVariant(cancelMessage) << retryReveal;
    // The cancel words match regardless of case. The error text, trimmed, then becomes the message
    // instead of the standard approval one.
    QTest::newRow("bundle with the cancel words in upper case")
        << appBundle << Category::appBundle << Status::failed
        << QVariant("ADMINISTRATOR APPROVAL WAS CANCELED") << Access::unknown << "adminOwnedApp"
        << "ADMINISTRATOR APPROVAL WAS CANCELED" << QVariant("ADMINISTRATOR APPROVAL WAS CANCELED")
        << retryReveal;
    // An administrator failure on a bundle stays adminOwnedApp. The message is the standard one,
    // built from the bundle name without .app.
    QTest::newRow("bundle with an administrator failure never reaches rule 3")
        << appBundle << Category::appBundle << Status::failed
        << QVariant("Foo was not moved after administrator approval.") << Access::unknown
        << "adminOwnedApp" << "Foo needs administrator approval to move to Trash."
        << QVariant("Foo was not moved after administrator approval.") << retryReveal;
    QTest::newRow("bundle without error")
        << appBundle << Category::appBundle << Status::failed << none << Access::likelyGranted
        << "adminOwnedApp" << "Foo needs administrator approval to move to Trash." << none
        << retryReveal;
    // White space only trims to an empty string, so rawError is an empty string rather than none,
    // while the message falls back to the standard one.
    QTest::newRow("bundle with white space only")
        << appBundle << Category::appBundle << Status::failed << QVariant(" \n\t ")
        << Access::unknown << "adminOwnedApp" << "Foo needs administrator approval to move to Trash."
        << QVariant(QString()) << retryReveal;
    // The appBundle category alone is enough for rule 2, even outside /Applications and for a
    // skipped item. The name keeps its inner space.
    QTest::newRow("skipped-blocked bundle outside /Applications")
        << "/Users/me/Applications/Bar Baz.app" << Category::appBundle << Status::skippedBlocked
        << none << Access::unknown << "adminOwnedApp"
        << "Bar Baz needs administrator approval to move to Trash." << none << retryReveal;
    // Only a lowercase app extension is dropped from the name, so Foo.APP is shown with it.
    QTest::newRow("bundle extension not exactly app")
        << "/Applications/Foo.APP" << Category::appBundle << Status::failed << none
        << Access::unknown << "adminOwnedApp" << "Foo.APP needs administrator approval to move to Trash."
        << none << retryReveal;
    // A path under /Applications/ is enough even for a non-bundle. Its name keeps its extension,
    // and rule 2 wins over the generic failure.
    QTest::newRow("non-bundle under /Applications keeps its extension")
        << "/Applications/Foo Helper.plist" << Category::supportFiles << Status::failed
        << QVariant("Disk error.") << Access::unknown << "adminOwnedApp"
        << "Foo Helper.plist needs administrator approval to move to Trash."
        << QVariant("Disk error.") << retryReveal;

    // Rule 3: the administrator move did not complete.
    QTest::newRow("administrator move")
        << caches << Category::caches << Status::failed << QVariant("Administrator Move ended early.")
        << Access::likelyGranted << "administratorRecoveryFailed" << adminIncompleteMessage
        << QVariant("Administrator Move ended early.") << retryReveal;
    QTest::newRow("administrator recovery")
        << caches << Category::caches << Status::failed << QVariant("administrator RECOVERY failed")
        << Access::likelyGranted << "administratorRecoveryFailed" << adminIncompleteMessage
        << QVariant("administrator RECOVERY failed") << retryReveal;
    // For a non-bundle, the cancel text falls under rule 3 and is shown itself. It wins over rule
    // 4 even when access is likely denied.
    QTest::newRow("cancel message shown itself, before rule 4")
        << support << Category::supportFiles << Status::failed << QVariant(cancelMessage)
        << Access::likelyDenied << "administratorRecoveryFailed" << cancelMessage
        << QVariant(cancelMessage) << retryReveal;
    // The trailing slash is part of the /Applications/ test, so /ApplicationsOld is not caught by
    // rule 2. Its administrator failure text falls to rule 3 instead, with the standard message.
    QTest::newRow("near miss: /Applications without its slash")
        << "/ApplicationsOld/Foo" << Category::supportFiles << Status::failed
        << QVariant("Administrator approval failed. Foo was not moved.") << Access::unknown
        << "administratorRecoveryFailed" << adminIncompleteMessage
        << QVariant("Administrator approval failed. Foo was not moved.") << retryReveal;

    // Rule 4: protected user-data folders while access is not known to be granted.
    QTest::newRow("application support, granted")
        << support << Category::supportFiles << Status::failed << QVariant("Disk error.")
        << Access::likelyGranted << "generic" << couldNotMoveMessage << QVariant("Disk error.")
        << retryReveal;
    // Items under Application Support, Safari, Mail or Messages, in the user's or the computer's
    // Library, get the Full Disk Access kind when access is unknown or likely denied. With access
    // likely granted, the same item falls through to the generic failure above.
    QTest::newRow("application support, unknown")
        << support << Category::supportFiles << Status::failed << QVariant("Disk error.")
        << Access::unknown << "fullDiskAccessLikelyNeeded" << diskAccessMessage
        << QVariant("Disk error.") << diskAccessActions;
    QTest::newRow("application support, denied, white space only")
        << support << Category::supportFiles << Status::failed << QVariant("\r\n ")
        << Access::likelyDenied << "fullDiskAccessLikelyNeeded" << diskAccessMessage
        << QVariant(QString()) << diskAccessActions;
    // Rule 4 covers skipped items as well as failed ones.
    QTest::newRow("skipped-missing Safari item")
        << "/Users/me/Library/Safari/LocalStorage" << Category::caches << Status::skippedMissing
        << none << Access::unknown << "fullDiskAccessLikelyNeeded" << diskAccessMessage << none
        << diskAccessActions;
    QTest::newRow("mail")
        << "/Users/me/Library/Mail/V10" << Category::supportFiles << Status::failed << none
        << Access::likelyDenied << "fullDiskAccessLikelyNeeded" << diskAccessMessage << none
        << diskAccessActions;
    QTest::newRow("messages in the computer's Library")
        << "/Library/Messages/Foo" << Category::supportFiles << Status::skippedBlocked << none
        << Access::unknown << "fullDiskAccessLikelyNeeded" << diskAccessMessage << none
        << diskAccessActions;
    // Folder names are matched case-sensitively, so lowercase library and application support fall
    // through to the generic rule.
    QTest::newRow("near miss: folder names compared case-sensitively")
        << "/Users/me/library/application support/Foo" << Category::supportFiles << Status::failed
        << none << Access::unknown << "generic" << couldNotMoveMessage << none << retryReveal;

    // Rule 5: by status.
    QTest::newRow("skipped blocked")
        << "/System/Library/Foo" << Category::caches << Status::skippedBlocked << none
        << Access::unknown << "generic" << "Protected item was not moved." << none << revealOnly;
    // Skipped items get a message chosen by status and only reveal. Failed items get the
    // could-not-move message with retry and reveal.
    QTest::newRow("skipped missing")
        << caches << Category::caches << Status::skippedMissing << none << Access::unknown
        << "generic" << "Item was already missing." << none << revealOnly;
    // The error is trimmed at both ends for rawError but is not shown in the message.
    QTest::newRow("failed, error trimmed")
        << caches << Category::caches << Status::failed << QVariant("\n  Disk error.  \n")
        << Access::unknown << "generic" << couldNotMoveMessage << QVariant("Disk error.")
        << retryReveal;
    QTest::newRow("failed, white space only")
        << caches << Category::caches << Status::failed << QVariant(" ") << Access::unknown
        << "generic" << couldNotMoveMessage << QVariant(QString()) << retryReveal;
}

// QTEST compares a value against the current row's column of that name, so only the inputs are
// fetched up front. rawError is fetched because its invalid value has to become no text first.
void TestCleanupIssuePresentation::classifiesItem()
{
    QFETCH(QString, path);
    QFETCH(Category, category);
    QFETCH(Status, status);
    QFETCH(QVariant, error);
    QFETCH(Access, access);

    const auto presentation = CleanupIssuePresentation::make(
        issueItem(path, category, status, optionalText(error)), access);

    QTEST(kindName(presentation.kind()), "kind");
    QTEST(presentation.primaryMessage(), "message");
    QFETCH(QVariant, rawError);
    QCOMPARE(presentation.rawError(), optionalText(rawError));
    QStringList actions;
    for (const auto action : presentation.recommendedActions())
        actions.append(actionName(action));
    QTEST(actions, "actions");
}

// A folder URL with a trailing slash and a percent sign in the name still gives the name without
// .app, with the percent sign kept.
void TestCleanupIssuePresentation::bundleFolderURLIsNamedWithoutExtension()
{
    const FileCandidate bundle(QUrl::fromLocalFile(QStringLiteral("/Applications/100% Foo.app/")),
                               Category::appBundle, Confidence::high,
                               Evidence(QStringLiteral("Scanner"), QString(), QString()), 0,
                               std::nullopt, false, false);
    const auto presentation = CleanupIssuePresentation::make(
        SampleRecords::item(bundle, Status::failed), Access::unknown);

    QCOMPARE(presentation.kind(), CleanupIssueKind::adminOwnedApp);
    QCOMPARE(presentation.primaryMessage(),
             QStringLiteral("100% Foo needs administrator approval to move to Trash."));
}

// Each row lists items and the action names expected from merging their presentations. Duplicates
// collapse: the bundle and the support item both offer retry and reveal, yet each appears once. No
// items give an empty list.
void TestCleanupIssuePresentation::recommendedActionsAreTheUnion_data()
{
    QTest::addColumn<QList<CleanupHistoryItem>>("items");
    QTest::addColumn<QStringList>("actions");

    QTest::newRow("no presentations") << QList<CleanupHistoryItem>{} << QStringList{};
    QTest::newRow("administrator and Full Disk Access")
        << QList<CleanupHistoryItem>{issueItem(appBundle, Category::appBundle, Status::failed),
                                     issueItem(support, Category::supportFiles, Status::failed)}
        << QStringList{"openFullDiskAccess", "retry", "reveal"};
    QTest::newRow("repeated skips")
        << QList<CleanupHistoryItem>{issueItem(caches, Category::caches, Status::skippedMissing),
                                     issueItem("/System/Library/Foo", Category::caches,
                                               Status::skippedBlocked)}
        << QStringList{"reveal"};
    // Operation not permitted puts the first item under rule 1. The skipped item adds only reveal,
    // which is already present.
    QTest::newRow("Finder and missing")
        << QList<CleanupHistoryItem>{issueItem(caches, Category::caches, Status::failed,
                                               QStringLiteral("Operation not permitted")),
                                     issueItem(caches, Category::caches, Status::skippedMissing)}
        << QStringList{"moveWithFinder", "openAutomationSettings", "reveal"};
}

// Every item is presented with access unknown, so support items get the Full Disk Access actions.
void TestCleanupIssuePresentation::recommendedActionsAreTheUnion()
{
    QFETCH(QList<CleanupHistoryItem>, items);

    QList<CleanupIssuePresentation> presentations;
    for (const auto &item : items)
        presentations.append(CleanupIssuePresentation::make(item, Access::unknown));

    QStringList actions;
    for (const auto action : CleanupIssueActions::recommendedActions(presentations))
        actions.append(actionName(action));
    // The names are sorted before comparing, so only which actions appear is tested, not their
    // order.
    std::sort(actions.begin(), actions.end());
    QTEST(actions, "actions");
}

KORVANE_TEST_MAIN(TestCleanupIssuePresentation)

#include "tst_cleanupissuepresentation.moc"
