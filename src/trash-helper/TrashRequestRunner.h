#pragma once

#include "TrashReply.h"
#include "TrashRequestCheck.h"

// Checks the whole request, then moves each pair with one rename that never replaces an
// existing item, checking the pair again right before its rename on folders opened
// afresh; the home folder is opened once per request. Stops at the first refused or
// failed pair; the reply lists what moved before.
TrashReply runTrashRequest(const std::vector<std::string> &arguments, const TrashHelperRoots &roots);
