/*
 * A list model of orphan groups: each group is a row, and its leftovers are member rows beneath
 * it. Member rows answer through CandidateRows, group rows through the switch in data. A group's
 * checkbox is derived from the selection set, not stored. setSelectedIDs swaps in the new set and
 * emits dataChanged only for leftovers and groups whose box flipped, merging adjacent leftovers
 * into one range.
 */
#include "controller/OrphanGroupListModel.h"

#include "formatting/KorvaneFormatting.h"

#include <algorithm>

OrphanGroupListModel::OrphanGroupListModel(QString homePath, QObject *parent)
    : GroupedRecordListModel(parent), m_homePath(std::move(homePath))
{
}

void OrphanGroupListModel::setSelectedIDs(const QSet<QString> &ids)
{
    // The old set is kept so that each leftover and group can be compared before and after the
    // change.
    const QSet<QString> previous = std::exchange(m_selectedIDs, ids);
    for (qsizetype row = 0; row < rows().size(); ++row) {
        const OrphanGroup &group = rows()[row];
        const QList<FileCandidate> &candidates = group.candidates();
        const QModelIndex groupIndex = index(int(row));
        const auto changed = [&](qsizetype member) {
            return previous.contains(candidates[member].id()) != ids.contains(candidates[member].id());
        };
        // Adjacent changed leftovers go out as one range: changed flags [no, yes, yes, no, yes]
        // give two signals, rows 1–2 and row 4.
        for (qsizetype first = 0; first < candidates.size(); ++first) {
            if (!changed(first))
                continue;
            qsizetype last = first;
            while (last + 1 < candidates.size() && changed(last + 1))
                ++last;
            emit dataChanged(index(int(first), 0, groupIndex), index(int(last), 0, groupIndex),
                             {CandidateRows::SelectedRole});
            first = last;
        }
        if (isSelected(group, previous) != isSelected(group, ids))
            emit dataChanged(groupIndex, groupIndex, {SelectedRole});
    }
}

bool OrphanGroupListModel::isSelected(const OrphanGroup &group, const QSet<QString> &ids)
{
    // Blocked leftovers are ignored, so a group holding only blocked leftovers is never shown as
    // selected.
    bool anyUnblocked = false;
    for (const FileCandidate &candidate : group.candidates()) {
        if (candidate.isBlocked())
            continue;
        if (!ids.contains(candidate.id()))
            return false;
        anyUnblocked = true;
    }
    return anyUnblocked;
}

QVariant OrphanGroupListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (isMember(index)) {
        const FileCandidate &candidate = groupOf(index).candidates().at(index.row());
        return CandidateRows::data(candidate, role, m_selectedIDs.contains(candidate.id()), m_homePath);
    }
    const OrphanGroup &group = rows().at(index.row());
    const QList<FileCandidate> &candidates = group.candidates();
    switch (role) {
    case IdRole:
        return group.id();
    case Qt::DisplayRole:
    case DisplayNameRole:
        return group.displayName();
    case CountTextRole:
        // The count includes blocked leftovers: 1 gives "1 review item", 2 gives "2 review items".
        return QString::number(candidates.size()) + QStringLiteral(" review item") +
               (candidates.size() == 1 ? QString() : QStringLiteral("s"));
    case TotalBytesRole:
        return group.totalBytes();
    case SizeTextRole:
        return KorvaneFormatting::bytes(group.totalBytes());
    case SelectedRole:
        return isSelected(group, m_selectedIDs);
    case SelectableRole:
        return std::any_of(candidates.begin(), candidates.end(),
                           [](const FileCandidate &candidate) { return !candidate.isBlocked(); });
    case RecordRole:
        return QVariant::fromValue(group);
    default:
        return {};
    }
}

QHash<int, QByteArray> OrphanGroupListModel::roleNames() const
{
    // The group names are added to CandidateRows' names; the shared roles keep their names because
    // they have the same numbers.
    QHash<int, QByteArray> names = CandidateRows::roleNames();
    names.insert(QHash<int, QByteArray>{{IdRole, "groupId"},
                                        {DisplayNameRole, "displayName"},
                                        {CountTextRole, "countText"},
                                        {TotalBytesRole, "totalBytes"},
                                        {SelectableRole, "selectable"}});
    return names;
}
