// The forms in which the views read and write the controller's state.
#include "controller/KorvaneViewModel.h"

#include "model/QmlValues.h"

QVariant KorvaneViewModel::advancedDestinationValue() const
{
    return QmlValues::optional(m_advancedDestination);
}

// Null closes the sheet; a destination (a case of the registered enumeration, which views
// pass as its number) opens that tab.
void KorvaneViewModel::setAdvancedDestinationValue(const QVariant &destination)
{
    // A null or invalid variant closes the sheet.
    if (destination.isNull() || !destination.isValid()) {
        setAdvancedDestination(std::nullopt);
        return;
    }
    bool isNumber = false;
    // A value that is not a number or lies outside the cases leaves the destination unchanged.
    // With three cases, 2 opens the third tab, while 3 or -1 are ignored.
    const int value = destination.toInt(&isNumber);
    const auto cases = allCases<AdvancedDestination>();
    if (isNumber && value >= 0 && value < cases.size())
        setAdvancedDestination(cases.at(value));
}

QVariantList KorvaneViewModel::appValues() const
{
    return QmlValues::list(m_apps);
}

QVariant KorvaneViewModel::selectedAppValue() const
{
    return QmlValues::optional(m_selectedApp);
}

void KorvaneViewModel::setSelectedAppValue(const QVariant &app)
{
    // A null or non-matching variant is converted through QmlValues::fromOptional before it
    // reaches setSelectedApp.
    setSelectedApp(QmlValues::fromOptional<AppRecord>(app));
}

QVariant KorvaneViewModel::scanResultValue() const
{
    return QmlValues::optional(m_scanResult);
}

QVariant KorvaneViewModel::lastCleanupSessionValue() const
{
    return QmlValues::optional(m_lastCleanupSession);
}

QVariantList KorvaneViewModel::historyValues() const
{
    return QmlValues::list(m_history);
}

QVariantList KorvaneViewModel::orphanGroupValues() const
{
    return QmlValues::list(m_orphanGroups);
}

QVariant KorvaneViewModel::zapPlanValue() const
{
    return QmlValues::optional(m_zapPlan);
}

QVariant KorvaneViewModel::statusMessageValue() const
{
    return QmlValues::optional(m_statusMessage);
}

QVariant KorvaneViewModel::orphanScanCompletedAtValue() const
{
    return QmlValues::optional(m_orphanScanCompletedAt);
}

// This list and the following ones are not stored; each read calls the controller's function again
// and converts its result.
QVariantList KorvaneViewModel::filteredAppValues() const
{
    return QmlValues::list(filteredApps());
}

QVariantList KorvaneViewModel::selectedCandidateValues() const
{
    return QmlValues::list(selectedCandidates());
}

QVariant KorvaneViewModel::removalWarningTextValue() const
{
    return QmlValues::optional(removalWarningText());
}

QVariantList KorvaneViewModel::orphanCandidateValues() const
{
    return QmlValues::list(orphanCandidates());
}

QVariantList KorvaneViewModel::selectedOrphanCandidateValues() const
{
    return QmlValues::list(selectedOrphanCandidates());
}
