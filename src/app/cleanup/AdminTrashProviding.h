#pragma once

#include "model/AppRecord.h"
#include "model/CleanupSession.h"
#include "model/FileCandidate.h"

#include <QList>

// The administrator move of an application's candidates. It never fails: every outcome
// is an item of the returned session, one per candidate in input order. It blocks the
// calling background task (up to and through the administrator prompt), so it is never
// called on the main thread.
class AdminTrashProviding {
public:
    virtual ~AdminTrashProviding() = default;
    virtual CleanupSession moveAppBundlesToTrash(const AppRecord &app, const QList<FileCandidate> &candidates) = 0;
};
