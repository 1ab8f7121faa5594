/*
 * Watches the Trash for app bundles and reacts when one appears that was not there at the previous
 * change. The known set starts from the Trash's contents at construction, so bundles already there
 * do not count as new. On each change reported by the monitor, at most one new bundle becomes a
 * pending event, and the main app is opened only when the store saves it as new. Failures to save
 * or to launch are written to the system log instead of being thrown.
 */
#include "SmartDeleteHelperController.h"

#include "model/FileCandidate.h"
#include "platform/ApplicationLauncher.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/SystemLog.h"
#include "platform/UnicodeText.h"
#include "smartdelete/SmartDeleteEvent.h"
#include "smartdelete/SmartDeleteEventStore.h"
#include "smartdelete/TrashMonitor.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>

namespace {

// The key under which a bundle is known: paths compare by canonical equivalence.
QString knownKey(const QUrl &url)
{
    // Unicode normalization makes a decomposed and a precomposed spelling of the same path give
    // one key.
    return UnicodeText::canonical(FileCandidate::standardizedPath(url));
}

QSet<QString> knownKeys(const QList<QUrl> &appBundles)
{
    QSet<QString> keys;
    for (const QUrl &url : appBundles)
        keys.insert(knownKey(url));
    return keys;
}

// The main bundle lies four components above the helper's bundle
// (Korvane.app/Contents/Library/LoginItems/KorvaneSmartDeleteHelper.app).
QUrl mainAppURL(const QUrl &helperBundleURL)
{
    QString path = FileCandidate::standardizedPath(helperBundleURL);
    for (int i = 0; i < 4; ++i)
        path = path.left(qMax(path.lastIndexOf(QLatin1Char('/')), 1));
    return QUrl::fromLocalFile(path);
}

} // namespace

SmartDeleteHelperController::SmartDeleteHelperController(std::unique_ptr<TrashMonitor> monitor,
                                                         std::unique_ptr<SmartDeleteEventStore> eventStore)
    : m_monitor(std::move(monitor)),
      m_eventStore(std::move(eventStore)),
      m_knownAppPaths(knownKeys(m_monitor->appBundlesInTrash()))
{
}

SmartDeleteHelperController::~SmartDeleteHelperController()
{
    // Ends the watch, and waits for a running change, before the store and the set go.
    m_monitor->stop();
}

std::unique_ptr<TrashMonitor> SmartDeleteHelperController::defaultMonitor()
{
    const QString home = FileManager::defaultManager()->homeDirectoryForCurrentUser();
    return std::make_unique<TrashMonitor>(QUrl::fromLocalFile(home + QStringLiteral("/.Trash/")),
                                          QStringLiteral("com.korvane.smart-delete.trash-monitor"));
}

void SmartDeleteHelperController::start()
{
    // The callback captures this; the destructor's stop() keeps it from running after the
    // controller is gone.
    m_monitor->start([this](const QList<QUrl> &appBundles) { handleTrashChange(appBundles); });
}

void SmartDeleteHelperController::handleTrashChange(const QList<QUrl> &appBundles)
{
    // Built before the check so the known set can be replaced whatever the outcome of saving.
    QSet<QString> present = knownKeys(appBundles);
    // Only the first unknown bundle in the list becomes an event; any others in the same change
    // just become known.
    const auto newBundle = std::find_if(appBundles.cbegin(), appBundles.cend(), [this](const QUrl &url) {
        return !m_knownAppPaths.contains(knownKey(url));
    });
    if (newBundle != appBundles.cend()) {
        const SmartDeleteEvent event(QUuid::createUuid(), *newBundle, std::nullopt, std::nullopt,
                                     QDateTime::currentDateTimeUtc());
        try {
            // A duplicate event is not saved again, so it does not launch the main app a second
            // time.
            if (m_eventStore->savePendingEventIfNew(event))
                openMainApp();
        } catch (const PlatformError &error) {
            SystemLog::write(QStringLiteral("Korvane Smart Delete could not save event: ")
                             + error.localizedDescription());
        }
    }
    // Replacing rather than adding to the set means a bundle taken out of the Trash and trashed
    // again counts as new.
    m_knownAppPaths = std::move(present);
}

void SmartDeleteHelperController::openMainApp() const
{
    try {
        // A launch failure is logged here so that trash handling carries on.
        ApplicationLauncher::openApplication(mainAppURL(Bundle::mainBundle().url()));
    } catch (const PlatformError &error) {
        SystemLog::write(QStringLiteral("Korvane Smart Delete could not open Korvane: ")
                         + error.localizedDescription());
    }
}
