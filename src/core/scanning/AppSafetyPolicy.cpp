#include "scanning/AppSafetyPolicy.h"

#include "platform/FileManager.h"
#include "platform/UnicodeText.h"

#include <QDir>

namespace {

// "." and ".." resolved, no trailing "/" except for the root.
QString standardizedPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

namespace AppSafetyPolicy {

const QStringList &blockedPathPrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("/System"),        QStringLiteral("/bin"),
        QStringLiteral("/sbin"),          QStringLiteral("/usr/bin"),
        QStringLiteral("/usr/sbin"),      QStringLiteral("/private/var/db"),
        QStringLiteral("/Library/Apple"), QStringLiteral("/Library/SystemExtensions"),
    };
    return prefixes;
}

bool isSystemApp(const AppRecord &app)
{
    if (standardizedPath(app.url()).startsWith(QLatin1String("/System/")))
        return true;
    if (app.bundleIdentifier() && app.bundleIdentifier()->startsWith(QLatin1String("com.apple.")))
        return true;
    return app.source() == AppSource::system;
}

bool isProtectedDeletionTarget(const QUrl &url)
{
    const QString path = standardizedPath(url);
    for (const QString &prefix : blockedPathPrefixes()) {
        if (path == prefix
            || (path.startsWith(prefix) && path.at(prefix.size()) == QLatin1Char('/')))
            return true;
    }
    return false;
}

bool requiresManualReview(CandidateCategory category, const QUrl &url)
{
    switch (category) {
    case CandidateCategory::groupContainers:
    case CandidateCategory::homebrew:
    case CandidateCategory::sharedReview:
        return true;
    case CandidateCategory::launchItems: {
        // A plain prefix test on the path as given; both sides in one canonical form,
        // since the home folder and a path read from disk may spell accents differently.
        const QString home = FileManager::defaultManager()->homeDirectoryForCurrentUser();
        return !UnicodeText::canonical(url.toLocalFile()).startsWith(UnicodeText::canonical(home));
    }
    default:
        return false;
    }
}

} // namespace AppSafetyPolicy
