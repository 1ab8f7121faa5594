#pragma once

#include "permissions/FullDiskAccessStatus.h"

// Probes whether Full Disk Access is granted. Synchronous and never failing; called on
// the main thread.
class FullDiskAccessChecking {
public:
    virtual ~FullDiskAccessChecking() = default;
    virtual FullDiskAccessStatus status() = 0;
};
