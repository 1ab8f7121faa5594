/*
 * Constructs a scan warning and gives it equality and hashing: the id and kind compare exactly,
 * the message compares by canonical text equivalence, and the hash covers the same three fields.
 */
#include "model/ScanWarning.h"

#include "model/RecordHash.h"

using RecordHash::equal;

ScanWarning::ScanWarning(QUuid id, ScanWarningKind kind, QString message)
    : m_id(id), m_kind(kind), m_message(std::move(message))
{
}

bool operator==(const ScanWarning &a, const ScanWarning &b)
{
    return a.m_id == b.m_id && a.m_kind == b.m_kind && equal(a.m_message, b.m_message);
}

size_t qHash(const ScanWarning &warning, size_t seed)
{
    return RecordHash::fields(seed, warning.id(), warning.kind(), warning.message());
}
