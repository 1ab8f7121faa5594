#pragma once

#include "controller/CountedListModel.h"

#include <QHash>
#include <QList>
#include <QString>


// A list model over records with a stable text identity. Replacing the list keeps what it
// can: rows that left are removed, new rows inserted and changed rows reported as changed,
// so views keep their scroll positions; only a reordering or a wholly new list resets.
// `Identity` maps a record to its identifier.
template <typename Record, typename Identity>
class RecordListModel : public CountedListModel {
public:
    explicit RecordListModel(QObject *parent = nullptr) : CountedListModel(parent) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    const QList<Record> &rows() const { return m_rows; }

    void replaceRows(const QList<Record> &next)
    {
        if (!canUpdateInPlace(next)) {
            beginResetModel();
            m_rows = next;
            m_rowOfIdentity = positions(m_rows);
            endResetModel();
            return;
        }
        removeRowsMissingFrom(next);
        insertAndUpdate(next);
        m_rowOfIdentity = positions(m_rows);
    }

    // Replaces the first row holding the record's identity and reports it changed; false
    // when no row holds it. Found through an index, so a long list updated row by row (as
    // sizes arrive) costs no scan per row.
    bool replaceRow(const Record &record)
    {
        const auto found = m_rowOfIdentity.constFind(identity(record));
        if (found == m_rowOfIdentity.cend())
            return false;
        const qsizetype row = *found;
        if (!(m_rows[row] == record)) {
            m_rows[row] = record;
            emit dataChanged(index(int(row)), index(int(row)));
        }
        return true;
    }

protected:
    static QString identity(const Record &record) { return Identity()(record); }

private:
    // Each identity's first row.
    static QHash<QString, qsizetype> positions(const QList<Record> &records)
    {
        QHash<QString, qsizetype> found;
        found.reserve(records.size());
        for (qsizetype row = records.size() - 1; row >= 0; --row)
            found.insert(identity(records[row]), row);
        return found;
    }

    // True when identities are unique and the rows kept stay in their order.
    bool canUpdateInPlace(const QList<Record> &next) const
    {
        const QHash<QString, qsizetype> current = positions(m_rows);
        const QHash<QString, qsizetype> wanted = positions(next);
        if (current.size() != m_rows.size() || wanted.size() != next.size())
            return false;
        qsizetype previous = -1;
        bool shared = false;
        for (const Record &record : next) {
            const auto found = current.constFind(identity(record));
            if (found == current.cend())
                continue;
            if (*found < previous)
                return false;
            previous = *found;
            shared = true;
        }
        return shared || m_rows.isEmpty() || next.isEmpty();
    }

    void removeRowsMissingFrom(const QList<Record> &next)
    {
        const QHash<QString, qsizetype> wanted = positions(next);
        for (qsizetype last = m_rows.size() - 1; last >= 0;) {
            if (wanted.contains(identity(m_rows[last]))) {
                --last;
                continue;
            }
            qsizetype first = last;
            while (first > 0 && !wanted.contains(identity(m_rows[first - 1])))
                --first;
            beginRemoveRows(QModelIndex(), int(first), int(last));
            m_rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }
    }

    // The rows left are in order and all in `next`: walk it, inserting runs of new rows and
    // reporting kept rows whose record changed.
    void insertAndUpdate(const QList<Record> &next)
    {
        for (qsizetype row = 0; row < next.size();) {
            if (row < m_rows.size() && identity(m_rows[row]) == identity(next[row])) {
                if (!(m_rows[row] == next[row])) {
                    m_rows[row] = next[row];
                    emit dataChanged(index(int(row)), index(int(row)));
                }
                ++row;
                continue;
            }
            const QString upcoming = row < m_rows.size() ? identity(m_rows[row]) : QString();
            qsizetype end = row;
            while (end < next.size() && (row >= m_rows.size() || identity(next[end]) != upcoming))
                ++end;
            beginInsertRows(QModelIndex(), int(row), int(end - 1));
            for (qsizetype added = row; added < end; ++added)
                m_rows.insert(added, next[added]);
            endInsertRows();
            row = end;
        }
    }

    QList<Record> m_rows;
    QHash<QString, qsizetype> m_rowOfIdentity; // rebuilt whenever rows move
};
