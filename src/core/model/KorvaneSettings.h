#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// The saved settings. Unlike the other records, every field can be changed in place.
// The three switches are writable properties, so a view changes one field and the
// controller's setter receives the whole record once.
struct KorvaneSettings {
    Q_GADGET
    Q_PROPERTY(bool smartDeleteEnabled MEMBER smartDeleteEnabled)
    Q_PROPERTY(bool homebrewIntegrationEnabled MEMBER homebrewIntegrationEnabled)
    Q_PROPERTY(bool telemetryEnabled MEMBER telemetryEnabled)

public:
    bool smartDeleteEnabled = false;
    bool homebrewIntegrationEnabled = true;
    bool telemetryEnabled = false;
    QSet<QString> ignoredBundleIDs;
    QSet<QString> ignoredPaths;

    friend bool operator==(const KorvaneSettings &a, const KorvaneSettings &b);
};

size_t qHash(const KorvaneSettings &settings, size_t seed = 0);
