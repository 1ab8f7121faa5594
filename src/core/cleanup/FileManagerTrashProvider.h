#pragma once

#include "cleanup/TrashProviding.h"
#include "platform/FileManager.h"

#include <memory>

// The file manager's own trash operation, one item at a time. The cleanup service's
// provider when it is given none.
class FileManagerTrashProvider : public TrashProviding {
public:
    explicit FileManagerTrashProvider(std::shared_ptr<FileManager> fileManager);

    // The resulting URL is marked as a folder when the input URL is. The file manager's
    // error passes through unchanged.
    std::optional<QUrl> moveToTrash(const QUrl &url) override;

private:
    std::shared_ptr<FileManager> m_fileManager;
};
