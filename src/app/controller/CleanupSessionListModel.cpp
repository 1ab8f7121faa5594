/*
 * Serves two levels from one data(). Group rows are cleanup sessions, and member rows are their
 * items, rendered by HistoryItemRows. The two role tables are merged into one, with the session
 * roles numbered after the item roles so that no number is shared.
 */
#include "controller/CleanupSessionListModel.h"

#include "formatting/KorvaneFormatting.h"

QVariant CleanupSessionListModel::data(const QModelIndex &index, int role) const
{
    // The parent is not checked here, because member indexes have a valid parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // For a member, the index's internal id selects the session and its row selects the item
    // within that session's items.
    if (isMember(index))
        return HistoryItemRows::data(groupOf(index).items().at(index.row()), role);
    const CleanupSession &session = rows().at(index.row());
    switch (role) {
    case IdRole:
        return session.idText();
    case Qt::DisplayRole:
    case NameRole:
        return session.app().name();
    case AppPathRole:
        return session.app().path();
    case DateTextRole:
        return KorvaneFormatting::shortDate(session.completedAt());
    case SizeTextRole:
        return KorvaneFormatting::bytes(session.totalMovedBytes());
    case RecordRole:
        return QVariant::fromValue(session);
    default:
        return {};
    }
}

QHash<int, QByteArray> CleanupSessionListModel::roleNames() const
{
    QHash<int, QByteArray> names = HistoryItemRows::roleNames();
    // The session roles are numbered from one past the item roles, so inserting them adds new keys
    // and overwrites none.
    names.insert(QHash<int, QByteArray>{{IdRole, "sessionId"},
                                        {NameRole, "name"},
                                        {AppPathRole, "appPath"},
                                        {DateTextRole, "dateText"},
                                        {SizeTextRole, "sizeText"},
                                        {RecordRole, "record"}});
    return names;
}
