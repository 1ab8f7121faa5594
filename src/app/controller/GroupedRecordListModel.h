#pragma once

#include "controller/RecordListModel.h"

// A record list model whose rows are groups with members one level below them (a group's
// leftovers, a session's items). A member's index carries its group's row. Members change
// with their group: a group whose record changes is reported changed as a whole (members
// included), and a change of one member's data alone on that member's index.
template <typename Record, typename Identity>
class GroupedRecordListModel : public RecordListModel<Record, Identity> {
public:
    using RecordListModel<Record, Identity>::RecordListModel;
    using QObject::parent;

    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override
    {
        if (!this->hasIndex(row, column, parent))
            return {};
        return this->createIndex(row, column, parent.isValid() ? quintptr(parent.row()) + 1 : quintptr(0));
    }

    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!isMember(child))
            return {};
        return this->createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }

    QModelIndex sibling(int row, int column, const QModelIndex &index) const override
    {
        return this->index(row, column, parent(index));
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (!parent.isValid())
            return int(this->rows().size());
        if (isMember(parent) || parent.column() != 0)
            return 0;
        return int(memberCount(this->rows().at(parent.row())));
    }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return isMember(parent) ? 0 : 1;
    }

    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override { return rowCount(parent) > 0; }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | (isMember(index) ? Qt::ItemNeverHasChildren : Qt::NoItemFlags);
    }

protected:
    virtual qsizetype memberCount(const Record &group) const = 0;

    static bool isMember(const QModelIndex &index) { return index.isValid() && index.internalId() != 0; }
    // The group a member's index belongs to.
    const Record &groupOf(const QModelIndex &member) const { return this->rows().at(qsizetype(member.internalId() - 1)); }
};
