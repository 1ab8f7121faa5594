/*
 * Sends one recycle request for all URLs to the workspace, waits on a semaphore until its
 * completion has stored the result, then builds the moves map item by item. The result store and
 * the semaphore are shared with the completion, so they live until it has run. The store's mutex
 * orders the completion's write before the caller's read.
 */
#include "cleanup/WorkspaceRecycleTrashProvider.h"

#include "cleanup/InferredTrashLocation.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>

namespace {

// What the workspace's completion reported, for one request. The completion keeps it
// alive until it has run; the caller reads it once after the wait.
class WorkspaceRecycleResultStore {
public:
    void store(const QHash<QUrl, QUrl> &recycledURLs, const std::optional<PlatformError> &error)
    {
        const QMutexLocker locker(&m_lock);
        m_recycledURLs = recycledURLs;
        m_error = error;
    }

    std::pair<QHash<QUrl, QUrl>, std::optional<PlatformError>> read() const
    {
        const QMutexLocker locker(&m_lock);
        return {m_recycledURLs, m_error};
    }

private:
    mutable QMutex m_lock;
    QHash<QUrl, QUrl> m_recycledURLs;
    std::optional<PlatformError> m_error;
};

} // namespace

WorkspaceRecycleTrashProvider::WorkspaceRecycleTrashProvider(std::shared_ptr<Workspace> workspace,
                                                             std::shared_ptr<FileManager> fileManager)
    : m_workspace(std::move(workspace)), m_fileManager(std::move(fileManager))
{
}

BatchTrashProviding::Moves WorkspaceRecycleTrashProvider::moveToTrash(const QList<QUrl> &urls)
{
    // An empty list sends no request to the workspace.
    if (urls.isEmpty())
        return {};
    auto done = std::make_shared<QSemaphore>(0);
    auto result = std::make_shared<WorkspaceRecycleResultStore>();
    m_workspace->recycle(urls, [done, result](const QHash<QUrl, QUrl> &recycledURLs,
                                              const std::optional<PlatformError> &error) {
        result->store(recycledURLs, error);
        done->release();
    });
    // Blocks this thread until the completion releases the semaphore.
    done->acquire();

    const auto [recycledURLs, error] = result->read();
    Moves moves;
    for (const QUrl &url : urls) {
        // A reported item was renamed into the Trash: its path needs no second look.
        if (const auto reported = recycledURLs.constFind(url); reported != recycledURLs.cend()) {
            moves.insert(url, *reported);
            continue;
        }
        // An unreported item still at its path was not moved and gets no entry.
        if (m_fileManager->fileExists(url.toLocalFile()))
            continue;
        if (const std::optional<QUrl> location = inferredTrashLocation(*m_fileManager, url))
            moves.insert(url, location);
    }
    // Thrown only after the map is built, so the caller still learns what moved.
    if (error)
        throw PartialTrashRequestError(*error, moves);
    return moves;
}
