/*
 * Turns a model's reset, insert, remove and data-change signals into short text entries, appended
 * in emission order, so a test can compare the whole sequence at once.
 */
#include "ModelChangeLog.h"

namespace {

// For example, "insert", 1, 2 gives "insert 1-2"; first and last are the inclusive rows the signal
// carried.
QString range(const char *kind, int first, int last)
{
    return QStringLiteral("%1 %2-%3").arg(QLatin1String(kind)).arg(first).arg(last);
}

} // namespace

ModelChangeLog::ModelChangeLog(QAbstractItemModel *model)
{
    // The connections use the model as context and capture the log, so the log must outlive every
    // signal the model emits.
    QObject::connect(model, &QAbstractItemModel::modelReset, model,
                     [this] { entries.append(QStringLiteral("reset")); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                     [this](const QModelIndex &, int first, int last) { entries.append(range("insert", first, last)); });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                     [this](const QModelIndex &, int first, int last) { entries.append(range("remove", first, last)); });
    QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                     [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                         // Only rows are logged; columns, roles and the parent index are dropped.
                         entries.append(range("change", topLeft.row(), bottomRight.row()));
                     });
}
