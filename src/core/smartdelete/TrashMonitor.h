#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class FileSystemEventSource;

// Watches one folder (the user's Trash) and, after each change, reports the application
// bundles at its top level, newest first. The change handler runs on the monitor's own
// serial thread, named after the queue label, once per delivery, also when no bundle is
// left. start and stop may be called from any thread. Destroying the monitor stops it.
class TrashMonitor {
public:
    using ChangeHandler = std::function<void(const QList<QUrl> &appBundles)>;

    TrashMonitor(QUrl trashURL, QString queueLabel);
    ~TrashMonitor();
    TrashMonitor(const TrashMonitor &) = delete;
    TrashMonitor &operator=(const TrashMonitor &) = delete;

    // Replaces any earlier watch. False when the folder cannot be opened for watching;
    // the monitor is idle then and the handler is never called.
    bool start(ChangeHandler onChange);

    // Ends the active watch, if any, and closes its descriptor.
    void stop();

    // The folders at the top level of the watched folder whose extension is "app" in any
    // case, hidden entries skipped, newest content modification first (stable; an entry
    // without a date comes last). Empty when the folder cannot be listed.
    QList<QUrl> appBundlesInTrash() const;

private:
    QUrl m_trashURL;
    QString m_queueLabel;
    std::mutex m_lock; // guards m_source, which owns the watch's descriptor
    std::shared_ptr<FileSystemEventSource> m_source;
};
