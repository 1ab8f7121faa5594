#include "controller/CleanupRunMode.h"

#include "scanning/AppSafetyPolicy.h"

namespace {

// The extension of the URL's last path component; empty when it has none.
QString pathExtension(const QUrl &url)
{
    const QString name = url.path().section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// Any depth below the folder; the folder itself is not under it.
bool liesUnder(const QUrl &url, const QUrl &folder)
{
    QString prefix = FileCandidate::standardizedPath(folder);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return FileCandidate::standardizedPath(url).startsWith(prefix);
}

// The tests in the order the rule gives them.
bool qualifiesForAdministratorMove(const FileCandidate &candidate, const AppRecord &app,
                                   const QUrl &adminRecoveryFolder)
{
    return !candidate.isBlocked() && candidate.category() == CandidateCategory::appBundle &&
           !AppSafetyPolicy::isProtectedDeletionTarget(candidate.url()) && !AppSafetyPolicy::isSystemApp(app) &&
           pathExtension(candidate.url()) == QLatin1String("app") && liesUnder(candidate.url(), adminRecoveryFolder);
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
    if (adminCandidates.isEmpty())
        return Direct{};
    return DirectBeforeAdmin{adminCandidates};
}

QString CleanupRunMode::statusText() const
{
    if (usesAdminAuthorization())
        return QStringLiteral("Waiting for administrator approval...");
    if (usesFinder())
        return QStringLiteral("Waiting for Finder approval...");
    return QStringLiteral("Moving items to Trash...");
}
