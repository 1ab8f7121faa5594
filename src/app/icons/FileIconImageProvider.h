#pragma once

#include "platform/FileManager.h"

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>

#include <memory>

// File icons for the views (see fileIcon()), registered as "fileicon"; the id is the local
// path, percent-encoded:
//
//     Image { source: "image://fileicon/" + encodeURIComponent(path); sourceSize: Qt.size(42, 42) }
//
// Icons are made on the provider's own thread pool, never on the GUI thread, and kept by
// path and size in a cache bounded in bytes. The size defaults to 64 by 64.
class FileIconImageProvider : public QQuickAsyncImageProvider {
public:
    explicit FileIconImageProvider(std::shared_ptr<const FileManager> fileManager = FileManager::defaultManager());

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    // Called on the pool.
    QImage icon(const QString &path, int size);

    std::shared_ptr<const FileManager> m_fileManager;
    QMutex m_cacheMutex;
    QCache<QString, QImage> m_cache;   // cost: KiB of pixels
    QThreadPool m_pool;                // last: destroyed first, it waits for its jobs
};
