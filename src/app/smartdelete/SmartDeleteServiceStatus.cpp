/*
 * Turns the helper's login-item state into the cases the user sees, with their texts. resolved()
 * combines the platform status, the helper's presence and the launch place. The launch-place test
 * is also used by the login-item service before it registers.
 */
#include "smartdelete/SmartDeleteServiceStatus.h"

#include "platform/LoginItemService.h"
#include "platform/UnicodeText.h"

#include <QDir>

namespace {

// Compared by canonical equivalence, like every path of the system.
QString standardizedPath(const QString &path)
{
    // QDir::cleanPath drops doubled slashes, '.' and '..' segments and any trailing slash; the
    // prefix tests below rely on that form.
    return UnicodeText::canonical(QDir::cleanPath(path));
}

bool isAtOrBelow(const QString &path, const QString &folder)
{
    // The root holds every absolute path. Appending a slash would give '//', which no cleaned path
    // starts with.
    if (folder == QLatin1String("/"))
        return true;
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

QString SmartDeleteServiceStatus::rawValue() const
{
    switch (m_value) {
    case enabled: return QStringLiteral("Enabled");
    case notRegistered: return QStringLiteral("Not Registered");
    case requiresApproval: return QStringLiteral("Needs Approval");
    case needsInstall: return QStringLiteral("Needs Install");
    case notFound: return QStringLiteral("Helper Missing");
    case unknown: break;
    }
    return QStringLiteral("Unknown");
}

QString SmartDeleteServiceStatus::detailText() const
{
    switch (m_value) {
    case enabled: return QStringLiteral("Smart Delete watcher is on.");
    case notRegistered: return QStringLiteral("Smart Delete watcher is off.");
    case requiresApproval:
        return QStringLiteral(
            "Approve Korvane in System Settings > General > Login Items & Background Items.");
    case needsInstall:
        return QStringLiteral("Move Korvane to Applications and reopen to enable Smart Delete.");
    case notFound: return QStringLiteral("This build does not include the Smart Delete helper.");
    case unknown: break;
    }
    return QStringLiteral("Smart Delete watcher status is unavailable.");
}

bool SmartDeleteServiceStatus::canAttemptRegistration() const
{
    // Only needsInstall and notFound block an attempt; unknown and requiresApproval still allow
    // one.
    return m_value != needsInstall && m_value != notFound;
}

bool SmartDeleteServiceStatus::isEnabledSetting() const
{
    // A pending approval keeps the saved switch on.
    return m_value == enabled || m_value == requiresApproval;
}

// The first rule that holds wins.
SmartDeleteServiceStatus SmartDeleteServiceStatus::resolved(qint64 rawStatus, bool helperExists,
                                                            const QUrl &bundleURL)
{
    if (!helperExists)
        return notFound;
    if (rawStatus == LoginItemService::enabled)
        return enabled;
    // Example: with the helper present, raw status 2 and the bundle under /Volumes/, the result is
    // needsInstall, because this test comes before the switch. Raw status 1 in the same place
    // gives enabled.
    if (isTransientLaunchLocation(bundleURL))
        return needsInstall;
    switch (rawStatus) {
    case LoginItemService::notRegistered: return notRegistered;
    case LoginItemService::requiresApproval: return requiresApproval;
    // A platform notFound while the helper bundle exists reads as not registered, not as a missing
    // helper.
    case LoginItemService::notFound: return notRegistered;
    default: return unknown;
    }
}

bool SmartDeleteServiceStatus::isTransientLaunchLocation(const QUrl &bundleURL)
{
    const QString path = standardizedPath(bundleURL.toLocalFile());
    // The temporary folder is matched by whole path components, so "/tmpdata" is not
    // taken for "/tmp".
    return path.startsWith(QLatin1String("/Volumes/"))
        || path.contains(QLatin1String("/AppTranslocation/"))
        || isAtOrBelow(path, standardizedPath(QDir::tempPath()));
}
