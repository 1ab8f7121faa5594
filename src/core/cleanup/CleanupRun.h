#pragma once

#include "cleanup/TrashProviding.h"
#include "model/CleanupHistoryItem.h"
#include "platform/FileManager.h"
#include "platform/Trash.h"

#include <QHash>
#include <QList>

#include <memory>

// The working state of one cleanup run, all keyed by candidate identity except the queue.
class CleanupRun {
public:
    // `provider` may be null: then nothing moves.
    CleanupRun(std::shared_ptr<FileManager> fileManager, TrashProviding *provider);

    // One item per candidate, in input order, after the three passes.
    QList<CleanupHistoryItem> process(const QList<FileCandidate> &candidates);

    // The error's description followed by the root/admin or Full Disk Access hint.
    static QString failureText(const FileCandidate &candidate, const PlatformError &error);
    // The candidate is still at its path after a list request that succeeded.
    static PlatformError notMovedError(const FileCandidate &candidate);

private:
    void sortOut(const FileCandidate &candidate);
    void moveQueueInOneRequest();
    void moveQueueOneByOne();
    void followMovedAncestors();
    std::optional<QUrl> locationInside(const std::optional<QUrl> &ancestorLocation, const FileCandidate &candidate,
                                       const FileCandidate &ancestor) const;
    CleanupHistoryItem finalItem(const FileCandidate &candidate) const;
    bool existsAtItsPath(const FileCandidate &candidate) const;
    bool isLinkOrFile(const FileCandidate &candidate) const;
    void record(const FileCandidate &candidate, CleanupItemStatus status,
                std::optional<QString> message = std::nullopt);

    std::shared_ptr<FileManager> m_fileManager;
    TrashProviding *m_provider;
    Trash m_trash; // the user's
    QHash<QString, CleanupHistoryItem> m_results;
    QList<FileCandidate> m_queue;
    QHash<QString, std::optional<QUrl>> m_moved;
    QHash<QString, QString> m_failures;
};
