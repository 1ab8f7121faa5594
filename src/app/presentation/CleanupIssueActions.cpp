/*
 * Merges the actions recommended by every presentation into one set, so each action appears once
 * however many issues name it; an empty list gives an empty set.
 */
#include "presentation/CleanupIssueActions.h"

namespace CleanupIssueActions {

QSet<CleanupIssueRecommendedAction> recommendedActions(
    const QList<CleanupIssuePresentation> &presentations)
{
    QSet<CleanupIssueRecommendedAction> actions;
    for (const auto &presentation : presentations) {
        for (const auto action : presentation.recommendedActions())
            actions.insert(action);
    }
    return actions;
}

} // namespace CleanupIssueActions
