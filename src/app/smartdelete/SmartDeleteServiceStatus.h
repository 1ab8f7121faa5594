#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// The state of the Smart Delete helper's login item as the user sees it. Converts to its
// case, so it can be switched on and compared with the cases directly.
class SmartDeleteServiceStatus {
    Q_GADGET

public:
    enum Case { enabled, notRegistered, requiresApproval, needsInstall, notFound, unknown };
    Q_ENUM(Case)

    constexpr SmartDeleteServiceStatus(Case value) : m_value(value) {}
    constexpr operator Case() const { return m_value; }

    // The display text.
    QString rawValue() const;
    // The one-sentence explanation shown to the user.
    QString detailText() const;
    // False when the user must change something before registering can work.
    bool canAttemptRegistration() const;
    // The saved Smart Delete switch that matches this status.
    bool isEnabledSetting() const;

    // The status from the platform's login-item status (notRegistered 0, enabled 1,
    // requiresApproval 2, notFound 3), the helper bundle's presence and the main bundle.
    static SmartDeleteServiceStatus resolved(qint64 rawStatus, bool helperExists,
                                             const QUrl &bundleURL);

    // Whether the main bundle runs from a mounted volume, a translocated copy or the
    // temporary folder.
    static bool isTransientLaunchLocation(const QUrl &bundleURL);

private:
    Case m_value;
};
