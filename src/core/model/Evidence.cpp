/*
 * Constructs Evidence and gives it field-by-field equality and hashing through RecordHash, which
 * compares its three texts by canonical equivalence.
 */
#include "model/Evidence.h"

#include "model/RecordHash.h"

Evidence::Evidence(QString source, QString reason, QString matchedValue)
    : m_source(std::move(source)), m_reason(std::move(reason)), m_matchedValue(std::move(matchedValue))
{
}

bool operator==(const Evidence &a, const Evidence &b)
{
    using RecordHash::equal;
    return equal(a.m_source, b.m_source) && equal(a.m_reason, b.m_reason)
        && equal(a.m_matchedValue, b.m_matchedValue);
}

size_t qHash(const Evidence &evidence, size_t seed)
{
    // Hashes the same three fields that operator== compares, in the same order.
    return RecordHash::fields(seed, evidence.source(), evidence.reason(), evidence.matchedValue());
}
