#pragma once

#include "cleanup/BatchTrashProviding.h"
#include "platform/FileManager.h"
#include "platform/Workspace.h"

#include <memory>

// The workspace's recycle operation: one request for all items. Blocks the calling
// thread until the workspace's completion has run, so it must not run on the main thread.
class WorkspaceRecycleTrashProvider : public BatchTrashProviding {
public:
    WorkspaceRecycleTrashProvider(std::shared_ptr<Workspace> workspace,
                                  std::shared_ptr<FileManager> fileManager);

    using BatchTrashProviding::moveToTrash;
    // An item the workspace reports as moved has the reported location; one it does not
    // report has, when gone from its path, its inferred Trash location, else no entry (an
    // item still at its path has none). The workspace's error fails the
    // request, whatever it reported as moved, as a PartialTrashRequestError holding those
    // entries.
    Moves moveToTrash(const QList<QUrl> &urls) override;

private:
    std::shared_ptr<Workspace> m_workspace;
    std::shared_ptr<FileManager> m_fileManager;
};
