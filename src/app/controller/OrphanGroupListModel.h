#pragma once

#include "controller/RecordListModel.h"
#include "model/OrphanGroup.h"

#include <QSet>

struct OrphanGroupIdentity {
    QString operator()(const OrphanGroup &group) const { return group.id(); }
};

// The orphan groups in the controller's order; each row carries its leftovers' rows.
// moc is shown the QObject base the template passes on, so that the QML tools see the count
// and the model's signals.
#ifdef Q_MOC_RUN
class OrphanGroupListModel : public CountedListModel {
#else
class OrphanGroupListModel : public RecordListModel<OrphanGroup, OrphanGroupIdentity> {
#endif
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DisplayNameRole,
        // "1 review item", "2 review items".
        CountTextRole,
        TotalBytesRole,
        SizeTextRole,
        // At least one leftover is unblocked and every unblocked one is selected.
        SelectedRole,
        // At least one leftover is unblocked.
        SelectableRole,
        // The leftovers' rows: one map per candidate, keyed by the candidate role names.
        CandidatesRole,
        // The group itself, for the operations a row calls.
        RecordRole,
    };
    Q_ENUM(Role)

    // Paths under `homePath` are abbreviated with "~".
    OrphanGroupListModel(QString homePath, QObject *parent = nullptr);

    // Reports the groups in which a leftover's selection state changed.
    void setSelectedIDs(const QSet<QString> &ids);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    bool isSelected(const OrphanGroup &group) const;

    const QString m_homePath;
    QSet<QString> m_selectedIDs;
};
