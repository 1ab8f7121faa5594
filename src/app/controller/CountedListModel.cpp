/*
 * countChanged follows every insert, removal and reset; dataChanged and moves leave the count as
 * it is and are not connected.
 */
#include "controller/CountedListModel.h"

CountedListModel::CountedListModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &CountedListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &CountedListModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &CountedListModel::countChanged);
}
