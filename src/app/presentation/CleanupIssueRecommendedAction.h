#pragma once

#include <QHashFunctions>

// An action the cleanup-issues screen offers as a button.
enum class CleanupIssueRecommendedAction {
    reveal,
    retry,
    moveWithFinder,
    openFullDiskAccess,
    openAutomationSettings,
};

inline size_t qHash(CleanupIssueRecommendedAction action, size_t seed = 0) noexcept
{
    return qHash(int(action), seed);
}
