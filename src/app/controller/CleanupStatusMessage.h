#pragma once

#include "model/CleanupSession.h"

#include <QString>

// The status line after a cleanup run: what was moved or cleaned, how many items need
// attention, and the message of the first failed item when it has one.
QString cleanupStatusMessage(const CleanupSession &session);
