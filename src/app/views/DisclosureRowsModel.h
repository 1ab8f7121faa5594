#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The rows of a list of disclosure groups, one list for one view: each group of the source
// model (its top-level rows), followed, while it is expanded, by its members (the rows one
// level below), so that the list builds only the rows it shows. The source's roles are
// passed on, with "isGroup" and "expanded" added.
// The expansion is the list's view state, kept by the groups' identities (the source's role
// named by `idRole`): a group found again by a rescan keeps it; every group starts collapsed.
// Members change with their group (GroupedRecordListModel): a group reported changed as a
// whole has its members read again; a change reported on members is passed on for them.
class DisclosureRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *sourceModel READ sourceModel WRITE setSourceModel NOTIFY sourceModelChanged)
    Q_PROPERTY(QString idRole READ idRole WRITE setIdRole NOTIFY idRoleChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    QAbstractItemModel *sourceModel() const { return m_source; }
    void setSourceModel(QAbstractItemModel *source);
    const QString &idRole() const { return m_idRole; }
    void setIdRole(const QString &name);

    // Expands or collapses the group on that row; a member's row changes nothing.
    Q_INVOKABLE void setExpanded(int row, bool expanded);
    // The row of the group that the row belongs to (a group's row is its own); -1 outside.
    Q_INVOKABLE int groupRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceModelChanged();
    void idRoleChanged();

private:
    struct Group {
        bool expanded = false;
        // The member rows shown: the group's members while it is expanded, else none.
        int shownMembers = 0;
    };
    // Where a row is: its group, and the member's row in it (-1 for the group's own row).
    struct Place {
        int group = -1;
        int member = -1;
    };

    void rebuild();
    Group groupAt(int sourceRow) const;
    QString idOf(int sourceRow) const;
    // The rows from the first group's row on follow from the groups' shown members.
    void renumber();
    Place place(int row) const;
    int endOf(int group) const { return m_firstRows[group] + 1 + m_groups[group].shownMembers; }

    void removeGroups(int first, int last);
    void insertGroups(int first, int last);
    void groupsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    // Shows the members the group has now in place of those it showed.
    void showMembers(int group, int count);

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    QString m_idRole;
    int m_idRoleNumber = -1;
    int m_isGroupRole = Qt::UserRole + 1;
    int m_expandedRole = Qt::UserRole + 2;
    QSet<QString> m_expandedIDs;
    QList<Group> m_groups;
    QList<int> m_firstRows;
    int m_rowCount = 0;
};
