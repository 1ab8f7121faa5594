#pragma once

#include "model/FileCandidate.h"

#include <QList>

// The leftovers of one application that is no longer installed; identified by its name.
class OrphanGroup {
public:
    OrphanGroup(QString displayName, QList<FileCandidate> candidates);

    // Takes the identity as given (reading stored JSON).
    static OrphanGroup withStoredId(QString id, QString displayName, QList<FileCandidate> candidates);

    const QString &id() const { return m_id; }
    const QString &displayName() const { return m_displayName; }
    const QList<FileCandidate> &candidates() const { return m_candidates; }

    qint64 totalBytes() const;

    friend bool operator==(const OrphanGroup &a, const OrphanGroup &b);

private:
    QString m_id;
    QString m_displayName;
    QList<FileCandidate> m_candidates;
};

size_t qHash(const OrphanGroup &group, size_t seed = 0);
