/*
 * Keeps one finding per item, keyed by the canonical form of its identity. An index hash points
 * into a list kept in insertion order. wouldStoreIdentity makes the single keep-or-drop decision,
 * which add() applies and wouldStore() exposes so a scan can skip measuring an item that would be
 * dropped. sortedCandidates() orders a keyed copy and leaves the stored list untouched.
 */
#include "scanning/CandidateCollector.h"

#include "platform/UnicodeText.h"

#include <QCollator>

#include <algorithm>

CandidateCollector::CandidateCollector(bool includeLowConfidence)
    : m_includeLowConfidence(includeLowConfidence)
{
}

void CandidateCollector::add(const FileCandidate &candidate)
{
    const QString identity = UnicodeText::canonical(candidate.id());
    if (!wouldStoreIdentity(identity, candidate.confidence()))
        return;
    const auto stored = m_indexByIdentity.constFind(identity);
    if (stored == m_indexByIdentity.cend()) {
        // A new item's index is the list's current size, so the hash stays in step with the append
        // below.
        m_indexByIdentity.insert(identity, m_candidates.size());
        m_candidates.append(candidate);
    } else {
        // Replacing in place keeps the item at the position of its first finding, which matters
        // only for ties in the stable sort.
        m_candidates[*stored] = candidate;
    }
}

bool CandidateCollector::wouldStore(const QUrl &url, Confidence confidence) const
{
    // Uses the same canonical form that add() applies to a candidate's id.
    return wouldStoreIdentity(UnicodeText::canonical(FileCandidate::standardizedPath(url)),
                              confidence);
}

bool CandidateCollector::wouldStoreIdentity(const QString &identity, Confidence confidence) const
{
    if (!m_includeLowConfidence && confidence < Confidence::medium)
        return false;
    const auto stored = m_indexByIdentity.constFind(identity);
    // Replacement needs strictly higher confidence. A second medium finding of an item already
    // stored at medium is refused, so the first one stays.
    return stored == m_indexByIdentity.cend() || m_candidates.at(*stored).confidence() < confidence;
}

QList<FileCandidate> CandidateCollector::sortedCandidates() const
{
    struct Keyed {
        QString category;
        Confidence confidence;
        QString path;
        const FileCandidate *candidate;
    };
    QList<Keyed> keyed;
    keyed.reserve(m_candidates.size());
    // The category text and canonical path are computed once per candidate, not on every
    // comparison.
    for (const FileCandidate &candidate : m_candidates)
        keyed.append({rawValue(candidate.category()), candidate.confidence(),
                      UnicodeText::canonical(candidate.url().path()), &candidate});

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        // A case-sensitive QString comparison orders by UTF-16 code units.
        if (const int order = QString::compare(a.category, b.category, Qt::CaseSensitive))
            return order < 0;
        if (a.confidence != b.confidence)
            return a.confidence > b.confidence;
        // Paths equal under the case-insensitive collator, such as "/A" and "/a", keep their
        // insertion order through the stable sort.
        return collator.compare(a.path, b.path) < 0;
    });

    QList<FileCandidate> sorted;
    sorted.reserve(keyed.size());
    for (const Keyed &entry : keyed)
        sorted.append(*entry.candidate);
    return sorted;
}
