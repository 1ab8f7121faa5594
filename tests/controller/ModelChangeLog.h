#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// Writes down a model's structure and data signals in order: "reset", "insert 1-2",
// "remove 0-0", "change 3-3".
class ModelChangeLog {
public:
    explicit ModelChangeLog(QAbstractItemModel *model);

    QStringList entries;
};
