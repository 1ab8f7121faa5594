#pragma once

#include <QUrl>

#include <optional>

// Moves one file or folder to the current user's Trash. Every move the cleanup service
// makes goes through a provider. Operations are synchronous and may block: callers run
// them on a background task.
class TrashProviding {
public:
    virtual ~TrashProviding() = default;

    // Returns the item's new URL in the Trash where known, none otherwise. Throws
    // PlatformError when the item was not moved.
    virtual std::optional<QUrl> moveToTrash(const QUrl &url) = 0;
};
