#pragma once

#include "presentation/CleanupIssuePresentation.h"

#include <QSet>

// The button bar of the cleanup-issues screen.
namespace CleanupIssueActions {

// Every action that any of the presentations recommends.
QSet<CleanupIssueRecommendedAction> recommendedActions(
    const QList<CleanupIssuePresentation> &presentations);

} // namespace CleanupIssueActions
