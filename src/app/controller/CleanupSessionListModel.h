#pragma once

#include "controller/RecordListModel.h"
#include "model/CleanupSession.h"

struct CleanupSessionIdentity {
    QString operator()(const CleanupSession &session) const { return session.idText(); }
};

// The cleanup history in the controller's order (newest first); each row carries its
// items' rows.
// moc is shown the QObject base the template passes on, so that the QML tools see the count
// and the model's signals.
#ifdef Q_MOC_RUN
class CleanupSessionListModel : public CountedListModel {
#else
class CleanupSessionListModel : public RecordListModel<CleanupSession, CleanupSessionIdentity> {
#endif
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        // The session application's name.
        NameRole,
        // The session application's path, for its icon.
        AppPathRole,
        // The completion date.
        DateTextRole,
        // The bytes moved.
        SizeTextRole,
        // The items' rows: one map per item (HistoryItemRows).
        ItemsRole,
        // The session itself.
        RecordRole,
    };
    Q_ENUM(Role)

    using RecordListModel::RecordListModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
};
