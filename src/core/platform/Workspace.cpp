#include "platform/Workspace.h"

#include "platform/FileManager.h"
#include "platform/Trash.h"

Workspace::Workspace() = default;

// Waits for running recycle requests, so no completion outlives the workspace.
Workspace::~Workspace()
{
    m_workers.waitForDone();
}

std::shared_ptr<Workspace> Workspace::sharedWorkspace()
{
    static const std::shared_ptr<Workspace> instance = std::make_shared<Workspace>();
    return instance;
}

void Workspace::recycle(const QList<QUrl> &urls, RecycleCompletion completion)
{
    m_workers.start([urls, completion = std::move(completion)] {
        const Trash trash(FileManager::defaultManager()->homeDirectoryForCurrentUser());
        QHash<QUrl, QUrl> newURLs;
        // The Trash folder is checked once for the request; a Trash that cannot take items
        // moves none of them.
        try {
            trash.ensureExists();
        } catch (const PlatformError &error) {
            completion(newURLs, error);
            return;
        }
        std::optional<PlatformError> firstError;
        for (const QUrl &url : urls) {
            try {
                QString newPath = trash.moveItemIntoCheckedTrash(url.toLocalFile());
                if (url.path().endsWith(QLatin1Char('/')))
                    newPath += QLatin1Char('/');
                newURLs.insert(url, QUrl::fromLocalFile(newPath));
            } catch (const PlatformError &error) {
                if (!firstError)
                    firstError = error;
            }
        }
        completion(newURLs, firstError);
    });
}
