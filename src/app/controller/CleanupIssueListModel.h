#pragma once

#include "controller/RecordListModel.h"
#include "model/CleanupSession.h"
#include "permissions/FullDiskAccessStatus.h"

#include <QStringList>

#include <optional>

struct CleanupHistoryItemIdentity {
    QString operator()(const CleanupHistoryItem &item) const { return item.idText(); }
};

// The last session's skipped and failed items in session order, each with its presentation
// for the current Full Disk Access status; a change of the status re-classifies every row.
// moc is shown the QObject base the template passes on, so that the QML tools see the count
// and the model's signals.
#ifdef Q_MOC_RUN
class CleanupIssueListModel : public CountedListModel {
#else
class CleanupIssueListModel : public RecordListModel<CleanupHistoryItem, CleanupHistoryItemIdentity> {
#endif
    Q_OBJECT
    // The names of the actions any row recommends ("retry", "openFullDiskAccess" ...).
    Q_PROPERTY(QStringList recommendedActions READ recommendedActions NOTIFY presentationsChanged)
    // The names of the kinds of the rows ("finderAutomationDenied", "adminOwnedApp" ...).
    Q_PROPERTY(QStringList kinds READ kinds NOTIFY presentationsChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        // The status's raw text.
        StatusRole,
        // The original path with the home folder written as "~".
        AbbreviatedPathRole,
        KindRole,
        PrimaryMessageRole,
        // The trimmed error text, or null.
        RawErrorRole,
        // The raw error, else the primary message.
        HelpTextRole,
        // The item itself.
        RecordRole,
    };
    Q_ENUM(Role)

    // Paths under `homePath` are abbreviated with "~".
    CleanupIssueListModel(QString homePath, QObject *parent = nullptr);

    void setSession(const std::optional<CleanupSession> &session);
    void setFullDiskAccessStatus(FullDiskAccessStatus status);

    QStringList recommendedActions() const;
    QStringList kinds() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void presentationsChanged();

private:
    const QString m_homePath;
    FullDiskAccessStatus m_fullDiskAccessStatus = FullDiskAccessStatus::unknown;
};
