#pragma once

#include "controller/CandidateRows.h"
#include "controller/GroupedRecordListModel.h"
#include "model/OrphanGroup.h"

#include <QSet>

struct OrphanGroupIdentity {
    QString operator()(const OrphanGroup &group) const { return group.id(); }
};

// The orphan groups in the controller's order, each with its leftovers as member rows (the
// roles of CandidateRows). A selection change reports only the boxes that changed.
// moc is shown the QObject base the template passes on, so that the QML tools see the count
// and the model's signals.
#ifdef Q_MOC_RUN
class OrphanGroupListModel : public CountedListModel {
#else
class OrphanGroupListModel : public GroupedRecordListModel<OrphanGroup, OrphanGroupIdentity> {
#endif
    Q_OBJECT

public:
    // A group's roles; those it shares by name with its leftovers' rows share their number.
    enum Role {
        SizeTextRole = CandidateRows::SizeTextRole,
        // At least one leftover is unblocked and every unblocked one is selected.
        SelectedRole = CandidateRows::SelectedRole,
        // The group itself, for the operations a row calls.
        RecordRole = CandidateRows::RecordRole,
        IdRole,
        DisplayNameRole,
        // "1 review item", "2 review items".
        CountTextRole,
        TotalBytesRole,
        // At least one leftover is unblocked.
        SelectableRole,
    };
    Q_ENUM(Role)

    // Paths under `homePath` are abbreviated with "~".
    OrphanGroupListModel(QString homePath, QObject *parent = nullptr);

    // Reports the leftovers whose box changed, in runs, and the groups whose box changed.
    void setSelectedIDs(const QSet<QString> &ids);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    qsizetype memberCount(const OrphanGroup &group) const override { return group.candidates().size(); }

private:
    static bool isSelected(const OrphanGroup &group, const QSet<QString> &ids);

    const QString m_homePath;
    QSet<QString> m_selectedIDs;
};
