/*
 * Runs one cleanup of an application's candidates through a fresh CleanupRun and wraps the
 * resulting items into a session with a new identifier and UTC start and end times. The two public
 * entries differ only in which provider they hand to the run.
 */
#include "cleanup/CleanupService.h"

#include "cleanup/CleanupRun.h"
#include "cleanup/FileManagerTrashProvider.h"

#include <QUuid>

CleanupService::CleanupService(std::shared_ptr<FileManager> fileManager,
                               std::shared_ptr<TrashProviding> trashProvider,
                               std::shared_ptr<TrashProviding> finderTrashProvider)
    : m_fileManager(std::move(fileManager)),
      m_trashProvider(trashProvider ? std::move(trashProvider)
                                    : std::make_shared<FileManagerTrashProvider>(m_fileManager)),
      m_finderTrashProvider(std::move(finderTrashProvider))
{
}

CleanupSession CleanupService::cleanup(const AppRecord &app, const QList<FileCandidate> &candidates) const
{
    return run(app, candidates, m_trashProvider.get());
}

CleanupSession CleanupService::cleanupWithFinderFallback(const AppRecord &app,
                                                         const QList<FileCandidate> &candidates) const
{
    // The pointer is null when no Finder provider was given.
    return run(app, candidates, m_finderTrashProvider.get());
}

CleanupSession CleanupService::run(const AppRecord &app, const QList<FileCandidate> &candidates,
                                   TrashProviding *provider) const
{
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    // A new CleanupRun per call, so no results, queue or failures carry over between sessions.
    QList<CleanupHistoryItem> items = CleanupRun(m_fileManager, provider).process(candidates);
    return CleanupSession(QUuid::createUuid(), app, startedAt, QDateTime::currentDateTimeUtc(), std::move(items));
}
