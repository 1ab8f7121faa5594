#pragma once

#include "cleanup/TrashProviding.h"
#include "model/CleanupSession.h"
#include "platform/FileManager.h"

#include <memory>

// Moves the chosen candidates of one application to the Trash and reports the outcome of
// every candidate, in input order, as one session. Never deletes and never throws.
// Containers are emptied in place before anything else moves; an item already in the
// user's Trash stays where it is and counts as moved there, and the Trash itself fails,
// both decided with links resolved. Both runs are synchronous and wait for the
// providers, so callers run them on a background task.
class CleanupService {
public:
    // Domain of the error that says a queued item is still at its path.
    static inline const QString errorDomain = QStringLiteral("Korvane.CleanupService");

    // Without a direct provider the file manager's own trash operation is used; the
    // Finder provider may be absent.
    explicit CleanupService(std::shared_ptr<FileManager> fileManager,
                            std::shared_ptr<TrashProviding> trashProvider = nullptr,
                            std::shared_ptr<TrashProviding> finderTrashProvider = nullptr);

    // The run with the direct provider.
    CleanupSession cleanup(const AppRecord &app, const QList<FileCandidate> &candidates) const;
    // The run with the Finder provider; without one, nothing moves and every candidate
    // that is neither blocked nor missing fails.
    CleanupSession cleanupWithFinderFallback(const AppRecord &app, const QList<FileCandidate> &candidates) const;

private:
    CleanupSession run(const AppRecord &app, const QList<FileCandidate> &candidates,
                       TrashProviding *provider) const;

    std::shared_ptr<FileManager> m_fileManager;
    std::shared_ptr<TrashProviding> m_trashProvider;
    std::shared_ptr<TrashProviding> m_finderTrashProvider;
};
