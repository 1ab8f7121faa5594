#pragma once

#include "controller/GroupedRecordListModel.h"
#include "controller/HistoryItemRows.h"
#include "model/CleanupSession.h"

struct CleanupSessionIdentity {
    QString operator()(const CleanupSession &session) const { return session.idText(); }
};

// The cleanup history in the controller's order (newest first), each session with its items
// as member rows (the roles of HistoryItemRows).
// moc is shown the QObject base the template passes on, so that the QML tools see the count
// and the model's signals.
#ifdef Q_MOC_RUN
class CleanupSessionListModel : public CountedListModel {
#else
class CleanupSessionListModel : public GroupedRecordListModel<CleanupSession, CleanupSessionIdentity> {
#endif
    Q_OBJECT

public:
    enum Role {
        // After the items' roles.
        IdRole = HistoryItemRows::MessageIsTrashPathRole + 1,
        // The session application's name.
        NameRole,
        // The session application's path, for its icon.
        AppPathRole,
        // The completion date.
        DateTextRole,
        // The bytes moved.
        SizeTextRole,
        // The session itself.
        RecordRole,
    };
    Q_ENUM(Role)

    using GroupedRecordListModel::GroupedRecordListModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    qsizetype memberCount(const CleanupSession &session) const override { return session.items().size(); }
};
