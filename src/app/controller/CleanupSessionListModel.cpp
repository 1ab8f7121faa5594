#include "controller/CleanupSessionListModel.h"

#include "controller/HistoryItemRows.h"
#include "formatting/KorvaneFormatting.h"

QVariant CleanupSessionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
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
    case ItemsRole: {
        QVariantList items;
        for (const CleanupHistoryItem &item : session.items())
            items.append(HistoryItemRows::fields(item));
        return items;
    }
    case RecordRole:
        return QVariant::fromValue(session);
    default:
        return {};
    }
}

QHash<int, QByteArray> CleanupSessionListModel::roleNames() const
{
    return {{IdRole, "sessionId"},
            {NameRole, "name"},
            {AppPathRole, "appPath"},
            {DateTextRole, "dateText"},
            {SizeTextRole, "sizeText"},
            {ItemsRole, "items"},
            {RecordRole, "record"}};
}
