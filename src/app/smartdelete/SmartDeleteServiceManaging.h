#pragma once

#include "smartdelete/SmartDeleteServiceStatus.h"

// The controller's view of the Smart Delete helper's login item. Registering and
// unregistering throw PlatformError (or SmartDeleteLoginItemError) when they fail.
class SmartDeleteServiceManaging {
public:
    virtual ~SmartDeleteServiceManaging() = default;

    virtual SmartDeleteServiceStatus status() const = 0;
    virtual void registerService() = 0;
    virtual void unregisterService() = 0;
};
