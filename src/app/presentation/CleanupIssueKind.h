#pragma once

#include <QHashFunctions>

// Why an item of a cleanup run was left behind, as the cleanup-issues screen explains it.
enum class CleanupIssueKind {
    adminOwnedApp,
    administratorRecoveryFailed,
    fullDiskAccessLikelyNeeded,
    finderAutomationDenied,
    generic,
};

inline size_t qHash(CleanupIssueKind kind, size_t seed = 0) noexcept
{
    return qHash(int(kind), seed);
}
