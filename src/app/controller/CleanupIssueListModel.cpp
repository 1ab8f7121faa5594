/*
 * Keeps only the skipped and failed items of the last cleanup session and shows each through a
 * CleanupIssuePresentation built from the item and the stored Full Disk Access status.
 * Presentations are not cached: data(), kinds() and recommendedActions() rebuild them on every
 * call. A status change therefore only has to announce that all rows and both list properties
 * changed. setSession replaces every row, and both setters emit presentationsChanged so the two
 * properties are read again.
 */
#include "controller/CleanupIssueListModel.h"

#include "controller/CandidateRows.h"
#include "presentation/CleanupIssueActions.h"
#include "presentation/CleanupIssuePresentation.h"

namespace {

// Blocked, missing and failed items count as issues, and the two Trash outcomes do not. The return
// after the switch covers a value outside the listed enumerators.
bool isIssue(const CleanupHistoryItem &item)
{
    switch (item.status()) {
    case CleanupItemStatus::skippedBlocked:
    case CleanupItemStatus::skippedMissing:
    case CleanupItemStatus::failed:
        return true;
    case CleanupItemStatus::movedToTrash:
    case CleanupItemStatus::emptiedToTrash:
        return false;
    }
    return false;
}

// These are the names QML compares against; a value outside the listed kinds gives an empty
// string.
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

// The list's order fixes the order of recommendedActions()' result, whatever order the QSet
// iterates in.
const QList<std::pair<CleanupIssueRecommendedAction, QString>> &actionNames()
{
    static const QList<std::pair<CleanupIssueRecommendedAction, QString>> names{
        {CleanupIssueRecommendedAction::reveal, QStringLiteral("reveal")},
        {CleanupIssueRecommendedAction::retry, QStringLiteral("retry")},
        {CleanupIssueRecommendedAction::moveWithFinder, QStringLiteral("moveWithFinder")},
        {CleanupIssueRecommendedAction::openFullDiskAccess, QStringLiteral("openFullDiskAccess")},
        {CleanupIssueRecommendedAction::openAutomationSettings, QStringLiteral("openAutomationSettings")},
    };
    return names;
}

} // namespace

CleanupIssueListModel::CleanupIssueListModel(QString homePath, QObject *parent)
    : RecordListModel(parent), m_homePath(std::move(homePath))
{
}

// With no session every row is removed.
void CleanupIssueListModel::setSession(const std::optional<CleanupSession> &session)
{
    QList<CleanupHistoryItem> issues;
    if (session) {
        for (const CleanupHistoryItem &item : session->items()) {
            if (isIssue(item))
                issues.append(item);
        }
    }
    replaceRows(issues);
    // This is emitted on every call, so the properties are re-read even when the new rows happen
    // to match the old ones.
    emit presentationsChanged();
}

void CleanupIssueListModel::setFullDiskAccessStatus(FullDiskAccessStatus status)
{
    // An unchanged status returns early and emits nothing.
    if (status == m_fullDiskAccessStatus)
        return;
    m_fullDiskAccessStatus = status;
    // Every row's presentation depends on the status, so the whole range is reported for all
    // roles. An empty list is skipped because index(-1) would be invalid.
    if (!rows().isEmpty())
        emit dataChanged(index(0), index(int(rows().size()) - 1));
    emit presentationsChanged();
}

QStringList CleanupIssueListModel::recommendedActions() const
{
    QList<CleanupIssuePresentation> presentations;
    for (const CleanupHistoryItem &item : rows())
        presentations.append(CleanupIssuePresentation::make(item, m_fullDiskAccessStatus));
    const QSet<CleanupIssueRecommendedAction> actions = CleanupIssueActions::recommendedActions(presentations);
    QStringList names;
    for (const auto &[action, name] : actionNames()) {
        if (actions.contains(action))
            names.append(name);
    }
    return names;
}

QStringList CleanupIssueListModel::kinds() const
{
    QStringList names;
    // Distinct kinds are listed in the order they first appear; rows of kinds generic,
    // adminOwnedApp and generic give ["generic", "adminOwnedApp"].
    for (const CleanupHistoryItem &item : rows()) {
        const QString name = kindName(CleanupIssuePresentation::make(item, m_fullDiskAccessStatus).kind());
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QVariant CleanupIssueListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CleanupHistoryItem &item = rows().at(index.row());
    // The presentation is built for every request, including roles that don't use it.
    const CleanupIssuePresentation presentation = CleanupIssuePresentation::make(item, m_fullDiskAccessStatus);
    switch (role) {
    case IdRole:
        return item.idText();
    case StatusRole:
        return item.statusText();
    case AbbreviatedPathRole:
        return CandidateRows::abbreviatedPath(item.originalURL().path(), m_homePath);
    case KindRole:
        return kindName(presentation.kind());
    case Qt::DisplayRole:
    case PrimaryMessageRole:
        return presentation.primaryMessage();
    case RawErrorRole:
        // With no raw error, QML receives null rather than an empty string.
        return presentation.rawError() ? QVariant(*presentation.rawError()) : QVariant();
    case HelpTextRole:
        // Prefers the raw error and falls back to the primary message, so the tooltip is never
        // left without text.
        return presentation.rawError().value_or(presentation.primaryMessage());
    case RecordRole:
        return QVariant::fromValue(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> CleanupIssueListModel::roleNames() const
{
    return {{IdRole, "itemId"},
            {StatusRole, "status"},
            {AbbreviatedPathRole, "abbreviatedPath"},
            {KindRole, "kind"},
            {PrimaryMessageRole, "primaryMessage"},
            {RawErrorRole, "rawError"},
            {HelpTextRole, "helpText"},
            {RecordRole, "record"}};
}
