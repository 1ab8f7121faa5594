#pragma once

#include "model/CleanupHistoryItem.h"
#include "permissions/FullDiskAccessStatus.h"
#include "presentation/CleanupIssueKind.h"
#include "presentation/CleanupIssueRecommendedAction.h"

#include <QList>
#include <QString>

#include <optional>

// How the cleanup-issues screen shows one skipped or failed item: its cause, the sentence
// under its path, its own error text and the actions that may help. The causes are
// recognised from the words of the error texts and from the item's place on disk.
class CleanupIssuePresentation {
public:
    static CleanupIssuePresentation make(const CleanupHistoryItem &item,
                                         FullDiskAccessStatus fullDiskAccessStatus);

    CleanupIssueKind kind() const { return m_kind; }
    const QString &primaryMessage() const { return m_primaryMessage; }
    // The item's error text trimmed at both ends; may be empty.
    const std::optional<QString> &rawError() const { return m_rawError; }
    // No repeats, in a fixed order per kind.
    const QList<CleanupIssueRecommendedAction> &recommendedActions() const
    {
        return m_recommendedActions;
    }

private:
    CleanupIssuePresentation(CleanupIssueKind kind, QString primaryMessage,
                             std::optional<QString> rawError,
                             QList<CleanupIssueRecommendedAction> recommendedActions);

    static bool isFinderAutomationDenied(const std::optional<QString> &text);
    static bool isAdministratorRecoveryFailure(const std::optional<QString> &text);
    static bool isUserLibraryPermissionCandidate(const CleanupHistoryItem &item);
    static QString adminOwnedAppMessage(const CleanupHistoryItem &item,
                                        const std::optional<QString> &originalError);

    CleanupIssueKind m_kind;
    QString m_primaryMessage;
    std::optional<QString> m_rawError;
    QList<CleanupIssueRecommendedAction> m_recommendedActions;
};
