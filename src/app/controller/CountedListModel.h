#pragma once

#include <QAbstractListModel>

// A list model whose row count is a notified property, so that a view's binding on it
// (an empty state, a count) follows inserts, removals and resets.
class CountedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit CountedListModel(QObject *parent = nullptr);

    int count() const { return rowCount(); }

signals:
    void countChanged();
};
