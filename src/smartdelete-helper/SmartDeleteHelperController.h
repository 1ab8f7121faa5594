#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

class SmartDeleteEventStore;
class TrashMonitor;

// Watches the Trash and, when an application bundle that was not there before arrives,
// records an event for the newest such bundle and opens the main program.
class SmartDeleteHelperController {
public:
    // Remembers the bundles already in the Trash, so they never produce an event.
    SmartDeleteHelperController(std::unique_ptr<TrashMonitor> monitor,
                                std::unique_ptr<SmartDeleteEventStore> eventStore);
    ~SmartDeleteHelperController();
    SmartDeleteHelperController(const SmartDeleteHelperController &) = delete;
    SmartDeleteHelperController &operator=(const SmartDeleteHelperController &) = delete;

    // A monitor on the current user's ".Trash" with its own serial thread.
    static std::unique_ptr<TrashMonitor> defaultMonitor();

    // Starts the watch; a Trash that cannot be watched is left alone.
    void start();

    // Runs on the monitor's thread with the bundles in the Trash, newest first.
    void handleTrashChange(const QList<QUrl> &appBundles);

private:
    void openMainApp() const;

    std::unique_ptr<TrashMonitor> m_monitor;
    std::unique_ptr<SmartDeleteEventStore> m_eventStore;
    QSet<QString> m_knownAppPaths; // canonical forms of standardized paths; monitor thread only
};
