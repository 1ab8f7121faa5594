#pragma once

#include "controller/RecordListModel.h"
#include "model/AppRecord.h"

// A row is one bundle: two copies of one application (one identifier) are two rows.
struct AppRecordIdentity {
    QString operator()(const AppRecord &app) const { return bundleKey(app.url()); }
    // One bundle however its URL is spelled: a trailing "/", "." or "..", another Unicode form.
    static QString bundleKey(const QUrl &url);
};

// Applications in their order: the browser's filtered rows, or the inventory's.
// moc is shown the QObject base the template passes on, so that the QML tools see the count
// and the model's signals.
#ifdef Q_MOC_RUN
class AppListModel : public CountedListModel {
#else
class AppListModel : public RecordListModel<AppRecord, AppRecordIdentity> {
#endif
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
        // The architectures joined with ", ", "Unknown" when there are none.
        ArchitecturesTextRole,
        // The modification date, "Never" when there is none.
        ModifiedTextRole,
        // The record itself, for the operations a row calls.
        RecordRole,
    };
    Q_ENUM(Role)

    using RecordListModel::RecordListModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
};
