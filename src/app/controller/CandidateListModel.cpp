/*
 * Serves the candidates through CandidateRows and adds each row's selection state and the home
 * path used for "~" abbreviation. The selection is a separate set of candidate IDs, so changing it
 * leaves the rows untouched and reports only the rows whose state flips.
 */
#include "controller/CandidateListModel.h"

CandidateListModel::CandidateListModel(QString homePath, QObject *parent)
    : RecordListModel(parent), m_homePath(std::move(homePath))
{
}

void CandidateListModel::setSelectedIDs(const QSet<QString> &ids)
{
    const QSet<QString> previous = std::exchange(m_selectedIDs, ids);
    for (qsizetype row = 0; row < rows().size(); ++row) {
        const QString &id = rows()[row].id();
        // Only a row whose membership differs between the old and new sets is reported, and only
        // for the selected role; going from {a, b} to {b, c} reports the rows of a and c.
        if (previous.contains(id) != ids.contains(id))
            emit dataChanged(index(int(row)), index(int(row)), {CandidateRows::SelectedRole});
    }
}

QVariant CandidateListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FileCandidate &candidate = rows().at(index.row());
    return CandidateRows::data(candidate, role, m_selectedIDs.contains(candidate.id()), m_homePath);
}

QHash<int, QByteArray> CandidateListModel::roleNames() const
{
    return CandidateRows::roleNames();
}
