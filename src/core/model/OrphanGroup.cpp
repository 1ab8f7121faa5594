/*
 * Builds the group holding one uninstalled application's leftovers and derives its total size and
 * the list the views read. The public constructor uses the display name as the identity;
 * withStoredId builds the same group and then replaces the identity.
 */
#include "model/OrphanGroup.h"

#include "model/QmlValues.h"

#include "model/RecordHash.h"

using RecordHash::equal;

// m_id is declared before m_displayName, so it copies displayName before the move empties it.
OrphanGroup::OrphanGroup(QString displayName, QList<FileCandidate> candidates)
    : m_id(displayName), m_displayName(std::move(displayName)), m_candidates(std::move(candidates))
{
}

OrphanGroup OrphanGroup::withStoredId(QString id, QString displayName, QList<FileCandidate> candidates)
{
    OrphanGroup group(std::move(displayName), std::move(candidates));
    group.m_id = std::move(id);
    return group;
}

qint64 OrphanGroup::totalBytes() const
{
    // An empty group totals 0; sizes 100 and 250 give 350.
    qint64 total = 0;
    for (const FileCandidate &candidate : m_candidates)
        total += candidate.sizeBytes();
    return total;
}

bool operator==(const OrphanGroup &a, const OrphanGroup &b)
{
    return equal(a.m_id, b.m_id) && equal(a.m_displayName, b.m_displayName)
        && a.m_candidates == b.m_candidates;
}

size_t qHash(const OrphanGroup &group, size_t seed)
{
    return RecordHash::fields(seed, group.id(), group.displayName(), group.candidates());
}

QVariantList OrphanGroup::candidateValues() const
{
    return QmlValues::list(m_candidates);
}
