#pragma once

#include "cleanup/TrashProviding.h"
#include "model/CleanupHistoryItem.h"
#include "platform/FileManager.h"

#include <QHash>
#include <QList>

#include <memory>

// Empties a sandbox or group container: its contents go to the Trash, the folder itself
// stays because the operating system keeps it. Never throws: the outcome is the item.
class ContainerCleaner {
public:
    ContainerCleaner(std::shared_ptr<FileManager> fileManager, TrashProviding &provider);

    // The item reports the candidate with the measured size of the contents once they
    // could be listed, and the container's URL as its original URL.
    CleanupHistoryItem empty(const FileCandidate &container) const;

    // The container's entries, hidden ones included, in listing order, without the
    // container manager's metadata file and without symbolic links. Folders are marked
    // as folders. Throws PlatformError when the container cannot be listed.
    QList<QUrl> children(const QUrl &container) const;

private:
    struct Moves {
        QHash<QUrl, std::optional<QUrl>> locations; // child URL to its place in the Trash
        std::optional<PlatformError> error;         // what ended the moves
    };

    Moves moveChildren(const QList<QUrl> &children) const;
    CleanupHistoryItem itemAfterMoves(const FileCandidate &measured, const QList<QUrl> &children,
                                      const Moves &moves) const;

    std::shared_ptr<FileManager> m_fileManager;
    TrashProviding &m_provider;
};
