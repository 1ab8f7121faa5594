/*
 * Builds cleanup outcome records, compares and hashes them field by field, and turns the optional
 * and enum fields into the forms the views read.
 */
#include "model/CleanupHistoryItem.h"

#include "model/QmlValues.h"
#include "model/RawValue.h"

#include "model/RecordHash.h"

using RecordHash::equal;

CleanupHistoryItem::CleanupHistoryItem(QUuid id, FileCandidate candidate, QUrl originalURL,
                                       std::optional<QUrl> trashedURL, CleanupItemStatus status,
                                       std::optional<QString> errorMessage)
    : m_id(id),
      m_candidate(std::move(candidate)),
      m_originalURL(std::move(originalURL)),
      m_trashedURL(std::move(trashedURL)),
      m_status(status),
      m_errorMessage(std::move(errorMessage))
{
}

bool operator==(const CleanupHistoryItem &a, const CleanupHistoryItem &b)
{
    // Identity and status are compared directly, the URLs and the message go through
    // RecordHash::equal, and the candidate uses its own operator==.
    return a.m_id == b.m_id && a.m_candidate == b.m_candidate
        && equal(a.m_originalURL, b.m_originalURL) && equal(a.m_trashedURL, b.m_trashedURL)
        && a.m_status == b.m_status && equal(a.m_errorMessage, b.m_errorMessage);
}

size_t qHash(const CleanupHistoryItem &item, size_t seed)
{
    // The candidate enters as its own hash value rather than as a list of its fields, alongside
    // the same six fields that operator== compares.
    return RecordHash::fields(seed, item.id(), qHash(item.candidate()), item.originalURL(),
                              item.trashedURL(), item.status(), item.errorMessage());
}

QString CleanupHistoryItem::idText() const
{
    // A UUID whose default text is lowercase hex, such as 1a2b…, comes out without braces and in
    // uppercase, as 1A2B….
    return m_id.toString(QUuid::WithoutBraces).toUpper();
}

QVariant CleanupHistoryItem::trashedURLValue() const
{
    return QmlValues::optional(m_trashedURL);
}

QString CleanupHistoryItem::statusText() const
{
    return rawValue(m_status);
}

QVariant CleanupHistoryItem::errorMessageValue() const
{
    return QmlValues::optional(m_errorMessage);
}
