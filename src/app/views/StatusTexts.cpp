/*
 * Maps destinations, Full Disk Access states and Smart Delete states to the titles, symbol names
 * and sentences the views show. The Smart Delete detail text and registration check come from
 * SmartDeleteServiceStatus itself, so the views and the status type share one wording.
 */
#include "views/StatusTexts.h"

QString StatusTexts::destinationTitle(AdvancedDestination destination)
{
    // The title is the text rawValue gives for the destination, so the two always match.
    return rawValue(destination);
}

QString StatusTexts::destinationSymbol(AdvancedDestination destination)
{
    switch (destination) {
    case AdvancedDestination::leftovers: return QStringLiteral("folder.badge.questionmark");
    case AdvancedDestination::inventory: return QStringLiteral("square.grid.2x2");
    case AdvancedDestination::history: return QStringLiteral("clock.arrow.circlepath");
    case AdvancedDestination::settings: return QStringLiteral("gearshape");
    }
    // Reached only by a value outside the enum's cases, such as one cast from an integer; the
    // caller then gets an empty string.
    return {};
}

QString StatusTexts::fullDiskAccessWord(FullDiskAccessStatus status)
{
    switch (status) {
    case FullDiskAccessStatus::likelyGranted: return QStringLiteral("Likely enabled");
    case FullDiskAccessStatus::likelyDenied: return QStringLiteral("Needs permission");
    case FullDiskAccessStatus::unknown: return QStringLiteral("Unable to verify");
    }
    return {};
}

QString StatusTexts::fullDiskAccessSymbol(FullDiskAccessStatus status)
{
    switch (status) {
    case FullDiskAccessStatus::likelyGranted: return QStringLiteral("checkmark.shield");
    case FullDiskAccessStatus::likelyDenied: return QStringLiteral("exclamationmark.shield");
    case FullDiskAccessStatus::unknown: return QStringLiteral("questionmark.shield");
    }
    return {};
}

QString StatusTexts::fullDiskAccessSentence(FullDiskAccessStatus status)
{
    switch (status) {
    case FullDiskAccessStatus::likelyGranted:
        return QStringLiteral("Korvane can read at least one protected user data location.");
    case FullDiskAccessStatus::likelyDenied:
        return QStringLiteral("macOS appears to be blocking protected user data locations.");
    case FullDiskAccessStatus::unknown:
        return QStringLiteral("macOS does not provide a direct permission query, and no reliable protected "
                              "probe was available.");
    }
    return {};
}

QString StatusTexts::smartDeleteSymbol(SmartDeleteServiceStatus::Case status)
{
    switch (status) {
    case SmartDeleteServiceStatus::enabled: return QStringLiteral("checkmark.circle");
    case SmartDeleteServiceStatus::notRegistered: return QStringLiteral("circle");
    case SmartDeleteServiceStatus::requiresApproval: return QStringLiteral("exclamationmark.triangle");
    case SmartDeleteServiceStatus::needsInstall: return QStringLiteral("folder.badge.plus");
    case SmartDeleteServiceStatus::notFound: return QStringLiteral("questionmark.folder");
    // Every Case, unknown included, has its own symbol, so the return after the switch is reached
    // only by an out-of-range value.
    case SmartDeleteServiceStatus::unknown: return QStringLiteral("questionmark.circle");
    }
    return {};
}

QString StatusTexts::smartDeleteDetail(SmartDeleteServiceStatus::Case status)
{
    // Reuses the status type's sentence; any unlisted case reads "Smart Delete watcher status is
    // unavailable."
    return SmartDeleteServiceStatus(status).detailText();
}

bool StatusTexts::smartDeleteCanAttemptRegistration(SmartDeleteServiceStatus::Case status)
{
    // False only for needsInstall and notFound.
    return SmartDeleteServiceStatus(status).canAttemptRegistration();
}
