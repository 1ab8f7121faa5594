#pragma once

#include "model/AppRecord.h"
#include "model/CandidateCategory.h"

#include <QStringList>
#include <QUrl>

// Which paths must never be removed, which applications belong to the system, and which
// candidates must always be reviewed by hand. Pure functions; safe from any thread.
namespace AppSafetyPolicy {

// The system folders that are never removed, in order, without a trailing "/".
const QStringList &blockedPathPrefixes();

// Below "/System/", an identifier starting with "com.apple.", or the system source. The
// record's own flag is not consulted.
bool isSystemApp(const AppRecord &app);

// The standardized path is one of the blocked prefixes or lies below one.
bool isProtectedDeletionTarget(const QUrl &url);

// Group containers, Homebrew and shared items always; launch items unless their path
// starts with the current user's home folder (read at every call).
bool requiresManualReview(CandidateCategory category, const QUrl &url);

} // namespace AppSafetyPolicy
