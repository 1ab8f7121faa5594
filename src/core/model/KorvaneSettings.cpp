/*
 * Gives the settings record equality and hashing over all five fields: the three switches compare
 * as plain booleans, and the two ignore sets compare by canonical text equivalence.
 */
#include "model/KorvaneSettings.h"

#include "model/RecordHash.h"

bool operator==(const KorvaneSettings &a, const KorvaneSettings &b)
{
    using RecordHash::equal;
    return a.smartDeleteEnabled == b.smartDeleteEnabled
        && a.homebrewIntegrationEnabled == b.homebrewIntegrationEnabled
        && a.telemetryEnabled == b.telemetryEnabled
        && equal(a.ignoredBundleIDs, b.ignoredBundleIDs) && equal(a.ignoredPaths, b.ignoredPaths);
}

size_t qHash(const KorvaneSettings &settings, size_t seed)
{
    // Hashes the fields in the same order in which operator== compares them.
    return RecordHash::fields(seed, settings.smartDeleteEnabled,
                              settings.homebrewIntegrationEnabled, settings.telemetryEnabled,
                              settings.ignoredBundleIDs, settings.ignoredPaths);
}
