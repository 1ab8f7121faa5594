/*
 * Resolves the bundle's icon file inside Contents/Resources and refuses key values that could name
 * a path elsewhere.
 */
#include "platform/BundleIconFile.h"

std::optional<QString> bundleIconFile(const Bundle &bundle)
{
    const std::optional<QString> name = bundle.string(QStringLiteral("CFBundleIconFile"));
    if (!name || name->isEmpty() || name->contains(QLatin1Char('/'))
        || *name == QLatin1String(".") || *name == QLatin1String(".."))
        return std::nullopt;
    const QLatin1String icns(".icns");
    // A name given with ".icns" drops it, since resourcePath appends the type: "App.icns" becomes
    // Resources/App.icns.
    const QString base = name->endsWith(icns) ? name->chopped(icns.size()) : *name;
    return bundle.resourcePath(base, QStringLiteral("icns"));
}
