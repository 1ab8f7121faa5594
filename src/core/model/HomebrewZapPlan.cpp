/*
 * Constructs the Homebrew zap preview and compares and hashes it field by field through
 * RecordHash, with the token, the command list and the caveat compared by canonical text
 * equivalence.
 */
#include "model/HomebrewZapPlan.h"

#include "model/RecordHash.h"

using RecordHash::equal;

HomebrewZapPlan::HomebrewZapPlan(QString token, QStringList command, QString caveat)
    : m_token(std::move(token)), m_command(std::move(command)), m_caveat(std::move(caveat))
{
}

bool operator==(const HomebrewZapPlan &a, const HomebrewZapPlan &b)
{
    return equal(a.m_token, b.m_token) && equal(a.m_command, b.m_command)
        && equal(a.m_caveat, b.m_caveat);
}

size_t qHash(const HomebrewZapPlan &plan, size_t seed)
{
    return RecordHash::fields(seed, plan.token(), plan.command(), plan.caveat());
}
