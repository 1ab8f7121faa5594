/*
 * Builds the removal candidate record and the forms the views read from it. The public constructor
 * derives the identity from the cleaned path of the URL, while withStoredId keeps an identity read
 * back as given; both go through the private constructor. A candidate is not changed after
 * construction: withSizeBytes returns a changed copy instead. Equality and hashing go field by
 * field through RecordHash, with the id and URL compared canonically.
 */
#include "model/FileCandidate.h"

#include "model/QmlValues.h"
#include "model/RawValue.h"

#include "model/RecordHash.h"

#include <QDir>

// Delegates with the standardized path as identity, so two URLs that differ only by "." segments
// or a trailing slash get equal ids but remain unequal records, since operator== also compares the
// URLs.
FileCandidate::FileCandidate(QUrl url, CandidateCategory category, Confidence confidence,
                             Evidence evidence, qint64 sizeBytes,
                             std::optional<QDateTime> lastModified, bool isBlocked,
                             bool requiresReview)
    : FileCandidate(standardizedPath(url), url, category, confidence, std::move(evidence),
                    sizeBytes, std::move(lastModified), isBlocked, requiresReview)
{
}

FileCandidate::FileCandidate(QString id, QUrl url, CandidateCategory category,
                             Confidence confidence, Evidence evidence, qint64 sizeBytes,
                             std::optional<QDateTime> lastModified, bool isBlocked,
                             bool requiresReview)
    : m_id(std::move(id)),
      m_url(std::move(url)),
      m_category(category),
      m_confidence(confidence),
      m_evidence(std::move(evidence)),
      m_sizeBytes(sizeBytes),
      m_lastModified(std::move(lastModified)),
      m_isBlocked(isBlocked),
      m_requiresReview(requiresReview)
{
}

FileCandidate FileCandidate::withStoredId(QString id, QUrl url, CandidateCategory category,
                                          Confidence confidence, Evidence evidence,
                                          qint64 sizeBytes, std::optional<QDateTime> lastModified,
                                          bool isBlocked, bool requiresReview)
{
    return FileCandidate(std::move(id), std::move(url), category, confidence, std::move(evidence),
                         sizeBytes, std::move(lastModified), isBlocked, requiresReview);
}

// QDir::cleanPath resolves "." and ".." and drops a trailing slash, e.g.
// "/Users/a/Library/./Caches/../Prefs/" becomes "/Users/a/Library/Prefs".
QString FileCandidate::standardizedPath(const QUrl &url)
{
    return QDir::cleanPath(url.path());
}

bool FileCandidate::isSelectedByDefault() const
{
    // A candidate is preselected only when all three hold: high confidence, not blocked, no review
    // required; medium or low confidence is never preselected.
    return m_confidence == Confidence::high && !m_isBlocked && !m_requiresReview;
}

FileCandidate FileCandidate::withSizeBytes(qint64 sizeBytes) const
{
    // The copy keeps the id, URL and every other field; only the size differs.
    FileCandidate copy = *this;
    copy.m_sizeBytes = sizeBytes;
    return copy;
}

bool operator==(const FileCandidate &a, const FileCandidate &b)
{
    using RecordHash::equal;
    // The optional dates are equal when both are absent or both hold the same instant; one present
    // and one absent is unequal.
    return equal(a.m_id, b.m_id) && equal(a.m_url, b.m_url) && a.m_category == b.m_category
        && a.m_confidence == b.m_confidence && a.m_evidence == b.m_evidence
        && a.m_sizeBytes == b.m_sizeBytes && equal(a.m_lastModified, b.m_lastModified)
        && a.m_isBlocked == b.m_isBlocked && a.m_requiresReview == b.m_requiresReview;
}

size_t qHash(const FileCandidate &candidate, size_t seed)
{
    // The evidence is hashed first and passed in as an already computed hash; the other fields
    // follow in the order operator== checks them.
    return RecordHash::fields(seed, candidate.id(), candidate.url(), candidate.category(),
                              candidate.confidence(), qHash(candidate.evidence()),
                              candidate.sizeBytes(), candidate.lastModified(),
                              candidate.isBlocked(), candidate.requiresReview());
}

QString FileCandidate::categoryText() const
{
    // rawValue returns an empty string for a case that has no entry in its table.
    return rawValue(m_category);
}

QString FileCandidate::confidenceText() const
{
    return rawValue(m_confidence);
}

QVariant FileCandidate::lastModifiedValue() const
{
    // An absent date reaches the views as null rather than undefined.
    return QmlValues::optional(m_lastModified);
}
