/*
 * Turns one left-behind cleanup item into a kind, a message, its trimmed error text and the
 * buttons to offer. make() tests its cases in a fixed order and the first match wins: a Finder
 * automation denial, then an app bundle or an item under /Applications, then an administrator
 * failure, then a Library path while Full Disk Access is not likely granted. Anything else falls
 * back to a message chosen by the item's status. The error text is searched for fixed lowercase
 * phrases.
 */
#include "presentation/CleanupIssuePresentation.h"

#include "platform/UrlPath.h"

#include <initializer_list>

namespace {

using Action = CleanupIssueRecommendedAction;

// Matched case-insensitively, so "Administrator approval was canceled." also matches.
const QLatin1StringView administratorCancelWords("administrator approval was canceled");

// The path as the item recorded it, percent escapes decoded.
QString recordedPath(const CleanupHistoryItem &item)
{
    // Decoding turns "%20" into a space, so "Application%20Support" still matches the Library
    // substrings.
    return item.originalURL().path(QUrl::FullyDecoded);
}

bool containsAdministratorCancel(const QString &text)
{
    return text.contains(administratorCancelWords, Qt::CaseInsensitive);
}

bool containsAny(const QString &text, std::initializer_list<QLatin1StringView> words,
                 Qt::CaseSensitivity sensitivity)
{
    for (const auto word : words) {
        if (text.contains(word, sensitivity))
            return true;
    }
    return false;
}

// Whitespace-only text becomes an empty string, not nullopt; every substring test then fails on
// it.
std::optional<QString> trimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

struct GenericIssue {
    QString message;
    QList<Action> actions;
};

GenericIssue genericIssue(CleanupItemStatus status)
{
    switch (status) {
    case CleanupItemStatus::skippedBlocked:
        return {QStringLiteral("Protected item was not moved."), {Action::reveal}};
    case CleanupItemStatus::skippedMissing:
        return {QStringLiteral("Item was already missing."), {Action::reveal}};
    case CleanupItemStatus::failed:
    case CleanupItemStatus::movedToTrash:
    case CleanupItemStatus::emptiedToTrash:
        break;
    }
    // The screen asks only about skipped and failed items; anything else reads as a failure.
    return {QStringLiteral("Item could not be moved to Trash."), {Action::retry, Action::reveal}};
}

} // namespace

CleanupIssuePresentation::CleanupIssuePresentation(CleanupIssueKind kind, QString primaryMessage,
                                                   std::optional<QString> rawError,
                                                   QList<CleanupIssueRecommendedAction> recommendedActions)
    : m_kind(kind), m_primaryMessage(std::move(primaryMessage)), m_rawError(std::move(rawError)),
      m_recommendedActions(std::move(recommendedActions))
{
}

CleanupIssuePresentation CleanupIssuePresentation::make(const CleanupHistoryItem &item,
                                                        FullDiskAccessStatus fullDiskAccessStatus)
{
    const std::optional<QString> rawError = trimmed(item.errorMessage());

    // This test runs first, so an app bundle whose error says "not permitted" is treated as a
    // Finder denial, not as admin-owned.
    if (isFinderAutomationDenied(rawError)) {
        return {CleanupIssueKind::finderAutomationDenied,
                QStringLiteral("Finder needs Automation permission before Korvane can ask it to "
                               "move this item."),
                rawError,
                {Action::openAutomationSettings, Action::moveWithFinder, Action::reveal}};
    }
    // The prefix test is case-sensitive and anchored at the start, so "/Users/x/Applications/App"
    // does not match unless its category is appBundle.
    if (item.candidate().category() == CandidateCategory::appBundle
        || recordedPath(item).startsWith(QLatin1StringView("/Applications/"))) {
        return {CleanupIssueKind::adminOwnedApp, adminOwnedAppMessage(item, rawError), rawError,
                {Action::retry, Action::reveal}};
    }
    if (isAdministratorRecoveryFailure(rawError)) {
        // The raw error is shown only when it reports a cancel. For example, "administrator move
        // failed" gets the fixed sentence instead.
        QString message = containsAdministratorCancel(*rawError)
            ? *rawError
            : QStringLiteral("Administrator move did not complete for this item.");
        return {CleanupIssueKind::administratorRecoveryFailed, std::move(message), rawError,
                {Action::retry, Action::reveal}};
    }
    // Every status except likelyGranted, unknown ones included, leads to this advice.
    if (isUserLibraryPermissionCandidate(item)
        && fullDiskAccessStatus != FullDiskAccessStatus::likelyGranted) {
        return {CleanupIssueKind::fullDiskAccessLikelyNeeded,
                QStringLiteral("Full Disk Access may be needed for this user Library item. If you "
                               "just enabled it, quit and reopen Korvane, then retry."),
                rawError,
                {Action::openFullDiskAccess, Action::retry, Action::reveal}};
    }
    GenericIssue generic = genericIssue(item.status());
    return {CleanupIssueKind::generic, std::move(generic.message), rawError,
            std::move(generic.actions)};
}

bool CleanupIssuePresentation::isFinderAutomationDenied(const std::optional<QString> &text)
{
    if (!text)
        return false;
    // The text is lowered first, so a case-sensitive search against lowercase words behaves as a
    // case-insensitive one.
    return containsAny(text->toLower(),
                       {QLatin1StringView("automation"), QLatin1StringView("apple event"),
                        QLatin1StringView("appleevents"), QLatin1StringView("not authorized"),
                        QLatin1StringView("not permitted"), QLatin1StringView("not allowed")},
                       Qt::CaseSensitive);
}

bool CleanupIssuePresentation::isAdministratorRecoveryFailure(const std::optional<QString> &text)
{
    if (!text)
        return false;
    return containsAny(text->toLower(),
                       {QLatin1StringView("administrator approval"),
                        QLatin1StringView("administrator recovery"),
                        QLatin1StringView("administrator move")},
                       Qt::CaseSensitive);
}

bool CleanupIssuePresentation::isUserLibraryPermissionCandidate(const CleanupHistoryItem &item)
{
    // The substrings may appear anywhere in the path, so a root "/Library/Mail/" path matches as
    // well as one under a home folder.
    return containsAny(recordedPath(item),
                       {QLatin1StringView("/Library/Application Support/"),
                        QLatin1StringView("/Library/Mail/"), QLatin1StringView("/Library/Messages/"),
                        QLatin1StringView("/Library/Safari/")},
                       Qt::CaseSensitive);
}

QString CleanupIssuePresentation::adminOwnedAppMessage(const CleanupHistoryItem &item,
                                                       const std::optional<QString> &originalError)
{
    // A cancel message is kept verbatim; an empty or other error gives the sentence built from the
    // item's display name.
    if (originalError && !originalError->isEmpty() && containsAdministratorCancel(*originalError))
        return *originalError;
    return UrlPath::displayName(recordedPath(item)) + QStringLiteral(" needs administrator approval to move to Trash.");
}
