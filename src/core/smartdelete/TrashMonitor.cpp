#include "smartdelete/TrashMonitor.h"

#include "platform/FileManager.h"
#include "platform/FileSystemEventSource.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

bool hasAppExtension(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
}

// The listing the handler reports; it needs no monitor, so a delivery that is still
// running when the monitor goes away touches nothing of it.
QList<QUrl> appBundlesIn(const QString &folder)
{
    const FileManager &fileManager = *FileManager::defaultManager();
    QStringList entries;
    try {
        entries = fileManager.contentsOfDirectory(folder, FileManager::Listing::SkipHidden);
    } catch (const PlatformError &) {
        return {};
    }

    struct Bundle {
        QString path;
        qint64 modified;
    };
    std::vector<Bundle> bundles;
    for (const QString &entry : entries) {
        if (!hasAppExtension(entry))
            continue;
        ResourceValues values;
        try {
            values = fileManager.resourceValues(entry);
        } catch (const PlatformError &) {
            continue;
        }
        if (!values.isDirectory)
            continue;
        const qint64 modified = values.contentModificationDate
            ? values.contentModificationDate->toMSecsSinceEpoch()
            : std::numeric_limits<qint64>::min();
        bundles.push_back({entry, modified});
    }
    std::stable_sort(bundles.begin(), bundles.end(),
                     [](const Bundle &a, const Bundle &b) { return a.modified > b.modified; });

    QList<QUrl> urls;
    urls.reserve(qsizetype(bundles.size()));
    for (const Bundle &bundle : bundles)
        urls.append(QUrl::fromLocalFile(bundle.path));
    return urls;
}

} // namespace

TrashMonitor::TrashMonitor(QUrl trashURL, QString queueLabel)
    : m_trashURL(std::move(trashURL)), m_queueLabel(std::move(queueLabel))
{
}

TrashMonitor::~TrashMonitor()
{
    stop();
}

bool TrashMonitor::start(ChangeHandler onChange)
{
    stop();
    const QString folder = m_trashURL.toLocalFile();
    std::shared_ptr<FileSystemEventSource> source = FileSystemEventSource::open(folder, m_queueLabel);
    if (!source)
        return false;

    // Resumed before it is stored, so a stop on another thread always finds it running.
    source->resume([folder, onChange = std::move(onChange)] { onChange(appBundlesIn(folder)); });

    std::shared_ptr<FileSystemEventSource> replaced;
    {
        const std::lock_guard guard(m_lock);
        replaced = std::exchange(m_source, source);
    }
    // Only a start racing on another thread leaves a source here; it ends outside the lock.
    replaced.reset();
    return true;
}

void TrashMonitor::stop()
{
    std::shared_ptr<FileSystemEventSource> source;
    {
        const std::lock_guard guard(m_lock);
        source = std::exchange(m_source, nullptr);
    }
    if (source)
        source->cancel();
}

QList<QUrl> TrashMonitor::appBundlesInTrash() const
{
    return appBundlesIn(m_trashURL.toLocalFile());
}
