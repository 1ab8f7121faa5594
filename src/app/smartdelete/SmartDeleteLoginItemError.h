#pragma once

#include "platform/PlatformError.h"
#include "smartdelete/SmartDeleteServiceStatus.h"

// Why the helper's login item cannot be registered from here. Its description is the
// detail text of the status it carries.
class SmartDeleteLoginItemError : public PlatformError {
public:
    static inline const QString domainName = QStringLiteral("Korvane.SmartDeleteLoginItemError");

    static SmartDeleteLoginItemError unavailable(SmartDeleteServiceStatus status);

    SmartDeleteServiceStatus status() const { return m_status; }

private:
    explicit SmartDeleteLoginItemError(SmartDeleteServiceStatus status);

    SmartDeleteServiceStatus m_status;
};
