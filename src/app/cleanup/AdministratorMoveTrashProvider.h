#pragma once

#include "cleanup/AdminTrashProviding.h"
#include "cleanup/AdministratorTrashMove.h"
#include "platform/FileManager.h"

#include <QSet>

#include <memory>
#include <optional>
#include <variant>

// Moves application bundles (and related items of the user's Library) that refused a
// move with the user's rights into the Trash, through one run of the privileged mover
// after one administrator approval. Every candidate is validated before anything runs.
class AdministratorMoveTrashProvider : public AdminTrashProviding {
public:
    AdministratorMoveTrashProvider(std::shared_ptr<FileManager> fileManager, QUrl applicationsDirectory,
                                   QUrl trashDirectory, QList<QUrl> relatedItemRoots,
                                   AdministratorTrashMoverFactory makeAdministratorTrashMover = defaultMoverFactory());

    // The factory of the privileged mover; it never fails.
    static AdministratorTrashMoverFactory defaultMoverFactory();

    CleanupSession moveAppBundlesToTrash(const AppRecord &app, const QList<FileCandidate> &candidates) override;

private:
    // Why a run could not move an item: the error's code when it is a platform error,
    // and its description.
    struct Failure {
        std::optional<qint64> code;
        QString description;
    };
    using Verdict = std::variant<CleanupHistoryItem, FileCandidate>; // terminal, or movable

    Verdict validate(const FileCandidate &candidate, const AppRecord &app) const;
    QUrl uniqueTrashURL(const QUrl &url, const QSet<QString> &reservedTrashPaths) const;
    static CleanupHistoryItem movedItem(const FileCandidate &candidate, const QUrl &trashURL);
    CleanupHistoryItem unreportedItem(const FileCandidate &candidate, const QUrl &destination) const;
    bool isInsideRelatedItemRoots(const QUrl &url) const;
    bool isSymbolicLink(const QUrl &url) const;
    bool exists(const QUrl &url) const;
    static bool isCancellation(const Failure &failure);
    static QString recycleFailureMessage(const FileCandidate &candidate, const Failure &failure);
    static CleanupHistoryItem failedItem(const FileCandidate &candidate, const QString &message);

    std::shared_ptr<FileManager> m_fileManager;
    QUrl m_applicationsDirectory;
    QUrl m_trashDirectory;
    QList<QUrl> m_relatedItemRoots;
    AdministratorTrashMoverFactory m_makeAdministratorTrashMover;
};
