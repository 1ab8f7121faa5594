#pragma once

#include "controller/RecordListModel.h"
#include "model/AppRecord.h"

struct AppRecordIdentity {
    QString operator()(const AppRecord &app) const { return app.id(); }
};

// The application browser's rows: the filtered applications in their order.
class AppListModel : public RecordListModel<AppRecord, AppRecordIdentity> {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PathRole,
        // The bundle identifier, or the bundle's path when it has none.
        DetailTextRole,
        SizeBytesRole,
        // The formatted size, "Calculating..." until the size is known.
        SizeTextRole,
        SourceRole,
        // The record itself, for the operations a row calls.
        RecordRole,
    };
    Q_ENUM(Role)

    using RecordListModel::RecordListModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
};
