#pragma once

#include "model/FileCandidate.h"

#include <QHash>
#include <QList>

// The candidates of one scan, one per item: findings below medium confidence are dropped
// unless low confidence is asked for, and of several findings of one item the first of the
// highest confidence is kept whole. A value owned by one scan.
class CandidateCollector {
public:
    explicit CandidateCollector(bool includeLowConfidence);

    void add(const FileCandidate &candidate);

    // Whether add() would store a finding of this confidence for the item at `url`: a
    // finding it would drop need not be measured.
    bool wouldStore(const QUrl &url, Confidence confidence) const;

    // By category text (character codes), then confidence from high down, then path
    // ignoring case in the user's collation.
    QList<FileCandidate> sortedCandidates() const;

private:
    // The decision of add() and wouldStore(), for the item of a canonical identity.
    bool wouldStoreIdentity(const QString &identity, Confidence confidence) const;

    QList<FileCandidate> m_candidates;
    QHash<QString, qsizetype> m_indexByIdentity; // canonical identity -> index in m_candidates
    bool m_includeLowConfidence;
};
