/*
 * Loads and saves settings, starts the controller with stored history, and keeps the Smart Delete
 * switch in step with the helper's real registration status. Each status read reconciles the
 * stored switch with the service, and turning the switch on or off registers or unregisters the
 * helper before the settings are saved. Permission status comes from injected checkers, and the
 * privacy panes of System Settings are opened through the URL opener.
 */
#include "controller/KorvaneViewModel.h"

#include "permissions/FullDiskAccessChecking.h"
#include "platform/PlatformError.h"
#include "platform/UrlOpening.h"
#include "smartdelete/SmartDeleteServiceManaging.h"
#include "store/HistoryStore.h"
#include "store/SettingsStore.h"

namespace {

const QString fullDiskAccessSettingsURL =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
const QString automationSettingsURL =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");

} // namespace

// Settings and history come first, then the recorder is seeded; the permission read that follows
// may rewrite and save the Smart Delete switch before the inventory load starts.
void KorvaneViewModel::startUp(const QList<CleanupSession> &storedHistory)
{
    setSettings(m_settingsStore->load());
    setHistory(storedHistory);
    m_historyRecorder.startFrom(storedHistory);
    refreshPermissionStatus();
    setStatusMessage(QStringLiteral("Ready"));
    startInventoryLoad();
}

void KorvaneViewModel::startUp()
{
    startUp(m_historyStore->load());
}

void KorvaneViewModel::reload()
{
    readSettingsAndPermissions();
    startInventoryLoad();
}

void KorvaneViewModel::readSettingsAndPermissions()
{
    setSettings(m_settingsStore->load());
    // History is reread through the recorder; its result arrives later through the same path as a
    // cleanup's history write.
    m_historyRecorder.reload(publishingHistoryOutcome());
    refreshPermissionStatus();
}

void KorvaneViewModel::saveSettings()
{
    try {
        m_settingsStore->save(m_settings);
    } catch (const std::exception &error) {
        // Unlike saveSettingsDroppingFailure, a failed save is shown on the status line.
        setStatusMessage(QStringLiteral("Settings could not be saved: ") + PlatformError::describe(error));
    }
}

void KorvaneViewModel::saveSettingsDroppingFailure()
{
    try {
        m_settingsStore->save(m_settings);
    } catch (const std::exception &) {
        // The switch is settled again from the login item at the next status read.
    }
}

void KorvaneViewModel::setSmartDeleteSwitch(bool enabled)
{
    KorvaneSettings settings = m_settings;
    settings.smartDeleteEnabled = enabled;
    setSettings(settings);
}

void KorvaneViewModel::readSmartDeleteStatus()
{
    setSmartDeleteStatus(m_smartDeleteService->status());
    reconcileSmartDeleteSetting(m_smartDeleteStatus);
}

void KorvaneViewModel::reconcileSmartDeleteSetting(SmartDeleteServiceStatus status)
{
    // An unknown status leaves the switch alone; otherwise the stored setting follows the service
    // and is saved without reporting a failure.
    if (status == SmartDeleteServiceStatus::unknown || m_settings.smartDeleteEnabled == status.isEnabledSetting())
        return;
    setSmartDeleteSwitch(status.isEnabledSetting());
    saveSettingsDroppingFailure();
}

void KorvaneViewModel::setSmartDeleteEnabled(bool enabled)
{
    readSmartDeleteStatus();

    // When registration cannot be attempted, the switch is turned off and saved, and the status
    // text explains why.
    if (enabled && !m_smartDeleteStatus.canAttemptRegistration()) {
        setSmartDeleteSwitch(false);
        saveSettingsDroppingFailure();
        setStatusMessage(m_smartDeleteStatus.detailText());
        return;
    }

    // The switch changes before the service call. A failed call or save rereads the status and
    // sets the switch to whatever the service reports.
    setSmartDeleteSwitch(enabled);
    try {
        if (enabled)
            m_smartDeleteService->registerService();
        else
            m_smartDeleteService->unregisterService();
        m_settingsStore->save(m_settings);
    } catch (const std::exception &error) {
        const QString description = PlatformError::describe(error);
        readSmartDeleteStatus();
        setSmartDeleteSwitch(m_smartDeleteStatus.isEnabledSetting());
        saveSettingsDroppingFailure();
        setStatusMessage(QStringLiteral("Smart Delete could not be updated: ") + description);
        return;
    }

    readSmartDeleteStatus();
    setStatusMessage(enabled ? m_smartDeleteStatus.detailText() : QStringLiteral("Smart Delete helper disabled."));
}

void KorvaneViewModel::refreshFullDiskAccessStatus()
{
    setFullDiskAccessStatus(m_fullDiskAccessChecker->status());
}

void KorvaneViewModel::refreshPermissionStatus()
{
    readSmartDeleteStatus();
    refreshFullDiskAccessStatus();
}

void KorvaneViewModel::openFullDiskAccessSettings()
{
    openSystemSettings(fullDiskAccessSettingsURL);
}

void KorvaneViewModel::openAutomationSettings()
{
    openSystemSettings(automationSettingsURL);
}

void KorvaneViewModel::openSystemSettings(const QString &text)
{
    // The text is parsed in strict mode; if it does not give a valid URL, nothing is opened.
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid())
        m_urlOpener->openURL(url);
}
