/*
 * Flattens a two-level source model into one list: each top-level row becomes a group row,
 * followed by its child rows while it is expanded. m_groups holds each group's expansion and shown
 * member count. m_firstRows maps each group to its first flat row, so place() can find any row by
 * binary search; renumber() rebuilds it after every change. Source signals are turned into
 * matching resets, inserts and removals here. The expanded set survives resets, keyed by group
 * identity.
 */
#include "views/DisclosureRowsModel.h"

#include <algorithm>

void DisclosureRowsModel::setSourceModel(QAbstractItemModel *source)
{
    if (source == m_source)
        return;
    // Old connections are dropped before the reset, so the previous source can no longer change
    // this list.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    beginResetModel();
    m_source = source;
    rebuild();
    endResetModel();
    if (source) {
        // The source's structure changes outside its groups' rows only by a reset.
        m_connections = {
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); }),
            connect(source, &QAbstractItemModel::modelReset, this,
                    [this] {
                        rebuild();
                        endResetModel();
                    }),
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); }),
            connect(source, &QAbstractItemModel::layoutChanged, this,
                    [this] {
                        rebuild();
                        endResetModel();
                    }),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex &parent, int first, int last) {
                        // Groups are removed before the source drops them, while m_firstRows still
                        // describes the old rows.
                        if (!parent.isValid())
                            removeGroups(first, last);
                    }),
            connect(source, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &parent, int first, int last) {
                        // Groups are read after the insertion, so their ids and member counts are
                        // already available.
                        if (!parent.isValid())
                            insertGroups(first, last);
                    }),
            connect(source, &QAbstractItemModel::dataChanged, this, &DisclosureRowsModel::groupsChanged),
        };
    }
    emit sourceModelChanged();
}

void DisclosureRowsModel::setIdRole(const QString &name)
{
    if (name == m_idRole)
        return;
    beginResetModel();
    m_idRole = name;
    rebuild();
    endResetModel();
    emit idRoleChanged();
}

void DisclosureRowsModel::rebuild()
{
    m_idRoleNumber = -1;
    // The added roles sit just above the source's highest role. Example: if the source's roles go
    // up to UserRole+3, isGroup becomes UserRole+4 and expanded becomes UserRole+5.
    int highest = Qt::UserRole;
    if (m_source) {
        const QHash<int, QByteArray> names = m_source->roleNames();
        for (auto name = names.cbegin(); name != names.cend(); ++name) {
            highest = std::max(highest, name.key());
            // If no role has that name, the id stays -1 and every group's id is empty, so all
            // groups share one expansion entry.
            if (QString::fromUtf8(name.value()) == m_idRole)
                m_idRoleNumber = name.key();
        }
    }
    m_isGroupRole = highest + 1;
    m_expandedRole = highest + 2;
    m_groups.clear();
    const int groups = m_source ? m_source->rowCount() : 0;
    m_groups.reserve(groups);
    for (int row = 0; row < groups; ++row)
        m_groups.append(groupAt(row));
    renumber();
}

DisclosureRowsModel::Group DisclosureRowsModel::groupAt(int sourceRow) const
{
    Group group;
    // Expansion comes back from the saved id, so a group found again after a reset reopens with
    // its current member count.
    group.expanded = m_expandedIDs.contains(idOf(sourceRow));
    if (group.expanded)
        group.shownMembers = m_source->rowCount(m_source->index(sourceRow, 0));
    return group;
}

QString DisclosureRowsModel::idOf(int sourceRow) const
{
    return m_idRoleNumber < 0 ? QString() : m_source->index(sourceRow, 0).data(m_idRoleNumber).toString();
}

void DisclosureRowsModel::renumber()
{
    m_firstRows.resize(m_groups.size());
    int row = 0;
    for (qsizetype group = 0; group < m_groups.size(); ++group) {
        m_firstRows[group] = row;
        // Example: groups showing 0, 3 and 0 members start at rows 0, 1 and 5, which gives 6 rows.
        row += 1 + m_groups[group].shownMembers;
    }
    m_rowCount = row;
}

DisclosureRowsModel::Place DisclosureRowsModel::place(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return {};
    // upper_bound finds the first group that starts after the row; the group before it holds the
    // row. With starts 0, 1 and 5, row 3 gives group 1 and member 3-1-1=1, and row 1 gives member
    // -1, the group's own row.
    const int group = int(std::upper_bound(m_firstRows.cbegin(), m_firstRows.cend(), row) - m_firstRows.cbegin()) - 1;
    return {group, row - m_firstRows[group] - 1};
}

void DisclosureRowsModel::removeGroups(int first, int last)
{
    // The removed range covers the groups' own rows and their shown members, up to just before the
    // row that follows the last group.
    beginRemoveRows(QModelIndex(), m_firstRows[first], endOf(last) - 1);
    m_groups.remove(first, last - first + 1);
    renumber();
    endRemoveRows();
}

void DisclosureRowsModel::insertGroups(int first, int last)
{
    QList<Group> added;
    int rows = 0;
    for (int sourceRow = first; sourceRow <= last; ++sourceRow) {
        added.append(groupAt(sourceRow));
        rows += 1 + added.last().shownMembers;
    }
    // Appending after the last group starts at the current row count, because m_firstRows has no
    // entry there.
    const int at = first < m_groups.size() ? m_firstRows[first] : m_rowCount;
    beginInsertRows(QModelIndex(), at, at + rows - 1);
    for (qsizetype group = 0; group < added.size(); ++group)
        m_groups.insert(first + group, added[group]);
    renumber();
    endInsertRows();
}

void DisclosureRowsModel::groupsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QList<int> &roles)
{
    const QModelIndex parent = topLeft.parent();
    if (parent.isValid()) {
        // A member change maps to flat rows only while its group is expanded; a collapsed group
        // shows no member rows.
        const Group &group = m_groups[parent.row()];
        if (group.expanded) {
            const int members = m_firstRows[parent.row()] + 1;
            emit dataChanged(index(members + topLeft.row()), index(members + bottomRight.row()), roles);
        }
        return;
    }
    for (int group = topLeft.row(); group <= bottomRight.row(); ++group) {
        const QModelIndex own = index(m_firstRows[group]);
        emit dataChanged(own, own, roles);
        // An empty roles list means the whole group changed, so an expanded group rereads its
        // member count.
        if (roles.isEmpty() && m_groups[group].expanded)
            showMembers(group, m_source->rowCount(m_source->index(group, 0)));
    }
}

void DisclosureRowsModel::showMembers(int group, int count)
{
    const int first = m_firstRows[group] + 1;
    const int shown = m_groups[group].shownMembers;
    // With the same count the rows stay and are only refreshed. Otherwise every shown row is
    // removed and the new count is inserted.
    if (count == shown) {
        if (count > 0)
            emit dataChanged(index(first), index(first + count - 1));
        return;
    }
    if (shown > 0) {
        beginRemoveRows(QModelIndex(), first, first + shown - 1);
        m_groups[group].shownMembers = 0;
        renumber();
        endRemoveRows();
    }
    if (count > 0) {
        beginInsertRows(QModelIndex(), first, first + count - 1);
        m_groups[group].shownMembers = count;
        renumber();
        endInsertRows();
    }
}

void DisclosureRowsModel::setExpanded(int row, bool expanded)
{
    const Place at = place(row);
    if (at.group < 0 || at.member >= 0 || m_groups[at.group].expanded == expanded)
        return;
    const QString id = idOf(at.group);
    if (expanded)
        m_expandedIDs.insert(id);
    else
        m_expandedIDs.remove(id);
    m_groups[at.group].expanded = expanded;
    showMembers(at.group, expanded ? m_source->rowCount(m_source->index(at.group, 0)) : 0);
    emit dataChanged(index(row), index(row), {m_expandedRole});
}

int DisclosureRowsModel::groupRow(int row) const
{
    const Place at = place(row);
    return at.group < 0 ? -1 : m_firstRows[at.group];
}

int DisclosureRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

QVariant DisclosureRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_source)
        return {};
    const Place at = place(index.row());
    // The two added roles are answered here; any other role is read from the matching group or
    // member index of the source.
    if (role == m_isGroupRole)
        return at.member < 0;
    if (role == m_expandedRole)
        return at.member < 0 && m_groups[at.group].expanded;
    const QModelIndex group = m_source->index(at.group, 0);
    return (at.member < 0 ? group : m_source->index(at.member, 0, group)).data(role);
}

QHash<int, QByteArray> DisclosureRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = m_source ? m_source->roleNames() : QHash<int, QByteArray>();
    names.insert(m_isGroupRole, "isGroup");
    names.insert(m_expandedRole, "expanded");
    return names;
}
