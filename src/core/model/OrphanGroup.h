#pragma once

#include "model/FileCandidate.h"

#include <QList>

// The leftovers of one application that is no longer installed; identified by its name.
class OrphanGroup {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QVariantList candidates READ candidateValues)
    Q_PROPERTY(qint64 totalBytes READ totalBytes)

public:
    OrphanGroup(QString displayName, QList<FileCandidate> candidates);

    // Takes the identity as given (reading stored JSON).
    static OrphanGroup withStoredId(QString id, QString displayName, QList<FileCandidate> candidates);

    const QString &id() const { return m_id; }
    const QString &displayName() const { return m_displayName; }
    const QList<FileCandidate> &candidates() const { return m_candidates; }

    qint64 totalBytes() const;

    QVariantList candidateValues() const;

    friend bool operator==(const OrphanGroup &a, const OrphanGroup &b);

private:
    QString m_id;
    QString m_displayName;
    QList<FileCandidate> m_candidates;
};

size_t qHash(const OrphanGroup &group, size_t seed = 0);
