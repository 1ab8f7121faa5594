#pragma once

#include <QSet>
#include <QString>

// The saved settings. Unlike the other records, every field can be changed in place.
struct KorvaneSettings {
    bool smartDeleteEnabled = false;
    bool homebrewIntegrationEnabled = true;
    bool telemetryEnabled = false;
    QSet<QString> ignoredBundleIDs;
    QSet<QString> ignoredPaths;

    friend bool operator==(const KorvaneSettings &a, const KorvaneSettings &b);
};

size_t qHash(const KorvaneSettings &settings, size_t seed = 0);
