#pragma once

#include "platform/PlatformError.h"

#include <QHash>
#include <QList>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The shared workspace: recycles items to the current user's Trash.
class Workspace {
public:
    // The new location of each recycled input URL, and the first error of the request.
    using RecycleCompletion =
        std::function<void(const QHash<QUrl, QUrl> &newURLs, const std::optional<PlatformError> &error)>;

    Workspace();
    virtual ~Workspace();
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    static std::shared_ptr<Workspace> sharedWorkspace();

    // Moves every item into the Trash of the current user's home folder on a worker
    // thread, going on after a failed item, and calls the completion exactly once from
    // that thread. A new URL is marked as a folder when its input URL is.
    virtual void recycle(const QList<QUrl> &urls, RecycleCompletion completion);

private:
    QThreadPool m_workers;
};
