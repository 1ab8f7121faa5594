#include "controller/OrphanGroupListModel.h"

#include "controller/CandidateRows.h"
#include "formatting/KorvaneFormatting.h"

#include <algorithm>

OrphanGroupListModel::OrphanGroupListModel(QString homePath, QObject *parent)
    : RecordListModel(parent), m_homePath(std::move(homePath))
{
}

void OrphanGroupListModel::setSelectedIDs(const QSet<QString> &ids)
{
    const QSet<QString> previous = std::exchange(m_selectedIDs, ids);
    for (qsizetype row = 0; row < rows().size(); ++row) {
        const QList<FileCandidate> &candidates = rows()[row].candidates();
        const bool changed = std::any_of(candidates.begin(), candidates.end(), [&](const FileCandidate &c) {
            return previous.contains(c.id()) != ids.contains(c.id());
        });
        if (changed)
            emit dataChanged(index(int(row)), index(int(row)), {SelectedRole, CandidatesRole});
    }
}

bool OrphanGroupListModel::isSelected(const OrphanGroup &group) const
{
    bool anyUnblocked = false;
    for (const FileCandidate &candidate : group.candidates()) {
        if (candidate.isBlocked())
            continue;
        if (!m_selectedIDs.contains(candidate.id()))
            return false;
        anyUnblocked = true;
    }
    return anyUnblocked;
}

QVariant OrphanGroupListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const OrphanGroup &group = rows().at(index.row());
    const QList<FileCandidate> &candidates = group.candidates();
    switch (role) {
    case IdRole:
        return group.id();
    case Qt::DisplayRole:
    case DisplayNameRole:
        return group.displayName();
    case CountTextRole:
        return QString::number(candidates.size()) + QStringLiteral(" review item") +
               (candidates.size() == 1 ? QString() : QStringLiteral("s"));
    case TotalBytesRole:
        return group.totalBytes();
    case SizeTextRole:
        return KorvaneFormatting::bytes(group.totalBytes());
    case SelectedRole:
        return isSelected(group);
    case SelectableRole:
        return std::any_of(candidates.begin(), candidates.end(),
                           [](const FileCandidate &candidate) { return !candidate.isBlocked(); });
    case CandidatesRole: {
        QVariantList list;
        for (const FileCandidate &candidate : candidates)
            list.append(CandidateRows::fields(candidate, m_selectedIDs.contains(candidate.id()), m_homePath));
        return list;
    }
    case RecordRole:
        return QVariant::fromValue(group);
    default:
        return {};
    }
}

QHash<int, QByteArray> OrphanGroupListModel::roleNames() const
{
    return {{IdRole, "groupId"},
            {DisplayNameRole, "displayName"},
            {CountTextRole, "countText"},
            {TotalBytesRole, "totalBytes"},
            {SizeTextRole, "sizeText"},
            {SelectedRole, "selected"},
            {SelectableRole, "selectable"},
            {CandidatesRole, "candidates"},
            {RecordRole, "record"}};
}
