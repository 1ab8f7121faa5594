/*
 * Builds the error's one case: the code is zero, the domain is this class's, and the description
 * is the detail text of the status it carries.
 */
#include "smartdelete/SmartDeleteLoginItemError.h"

namespace {

// The error's one case.
constexpr qint64 unavailableCode = 0;

} // namespace

SmartDeleteLoginItemError SmartDeleteLoginItemError::unavailable(SmartDeleteServiceStatus status)
{
    return SmartDeleteLoginItemError(status);
}

SmartDeleteLoginItemError::SmartDeleteLoginItemError(SmartDeleteServiceStatus status)
    : PlatformError(domainName, unavailableCode, status.detailText()), m_status(status)
{
}
