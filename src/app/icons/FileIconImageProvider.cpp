/*
 * Serves file icons to QML from the provider's pool, keeping each result under its side and path.
 * The cache is shared by every job and guarded by a mutex.
 */
#include "icons/FileIconImageProvider.h"

#include "icons/FileIcon.h"
#include "icons/IconTheme.h"
#include "icons/ImageJobResponse.h"

#include <QMutexLocker>
#include <QUrl>

namespace {

constexpr int defaultSize = 64;
// A 64 MiB budget, counted in KiB as the per-image costs are.
constexpr qsizetype cacheCostKiB = 64 * 1024;

} // namespace

FileIconImageProvider::FileIconImageProvider(std::shared_ptr<const FileManager> fileManager)
    : m_fileManager(std::move(fileManager))
    , m_cache(cacheCostKiB)
{
}

QQuickImageResponse *FileIconImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    const QString path = QUrl::fromPercentEncoding(id.toUtf8());
    const int size = requestedIconSide(requestedSize, defaultSize);
    return new ImageJobResponse([this, path, size] { return icon(path, size); }, m_pool);
}

QImage FileIconImageProvider::icon(const QString &path, int size)
{
    // The side comes first, then a space, so 64 and /a give "64 /a", and two sizes of one path
    // never share a key.
    const QString key = QString::number(size) + QLatin1Char(' ') + path;
    {
        const QMutexLocker locker(&m_cacheMutex);
        if (const QImage *cached = m_cache.object(key))
            return *cached;
    }
    // Made outside the lock, so two requests for one key may both build it; the later insert
    // replaces the earlier.
    QImage image = fileIcon(path, size, *m_fileManager);
    const QMutexLocker locker(&m_cacheMutex);
    // The cost is in KiB, at least 1, so even a null image counts; a 64 by 64 ARGB32 icon is 16384
    // bytes, a cost of 16.
    m_cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}
