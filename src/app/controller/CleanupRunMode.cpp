/*
 * Chooses how a cleanup pass runs and describes it while it runs. forNewRun gives either a single
 * direct pass or a direct pass that carries the application bundles eligible for the administrator
 * move afterwards. statusText maps the held case to the text of the progress line.
 */
#include "controller/CleanupRunMode.h"

#include "platform/UrlPath.h"
#include "scanning/AppSafetyPolicy.h"

namespace {

// The tests in the order the rule gives them.
bool qualifiesForAdministratorMove(const FileCandidate &candidate, const AppRecord &app,
                                   const QUrl &adminRecoveryFolder)
{
    // The tests short-circuit in the order written. The folder test compares standardized paths
    // and requires the bundle to be strictly inside the folder, so the folder itself never
    // qualifies.
    return !candidate.isBlocked() && candidate.category() == CandidateCategory::appBundle &&
           !AppSafetyPolicy::isProtectedDeletionTarget(candidate.url()) && !AppSafetyPolicy::isSystemApp(app) &&
           UrlPath::pathExtension(UrlPath::lastPathComponent(candidate.url().path())) == QLatin1String("app") &&
           UrlPath::isStrictlyInside(FileCandidate::standardizedPath(candidate.url()),
                                     FileCandidate::standardizedPath(adminRecoveryFolder));
}

} // namespace

CleanupRunMode CleanupRunMode::forNewRun(const AppRecord &app, const QList<FileCandidate> &candidates,
                                         const QUrl &adminRecoveryFolder)
{
    QList<FileCandidate> adminCandidates;
    for (const FileCandidate &candidate : candidates) {
        if (qualifiesForAdministratorMove(candidate, app, adminRecoveryFolder))
            adminCandidates.append(candidate);
    }
    // If no candidate qualifies, the run is a plain direct pass with no administrator step after
    // it.
    if (adminCandidates.isEmpty())
        return Direct{};
    return DirectBeforeAdmin{adminCandidates};
}

QString CleanupRunMode::statusText() const
{
    // The variant holds one case, so at most one branch applies; both direct cases share the Trash
    // text.
    if (usesAdminAuthorization())
        return QStringLiteral("Waiting for administrator approval...");
    if (usesFinder())
        return QStringLiteral("Waiting for Finder approval...");
    return QStringLiteral("Moving items to Trash...");
}
