/*
 * Finds the installed Homebrew cask for an application and builds its zap command without running
 * it. caskToken takes brew's installed-cask JSON from one of two places: the text given at
 * construction, or the output of brew found at a fixed location and cached after its first
 * success. It decodes that JSON into casks and returns the token of the first cask whose token or
 * names match the app's normalized name or bundle identifier. A mutex guards the cache, so lookups
 * from several threads share one stored output.
 */
#include "homebrew/HomebrewService.h"

#include "scanning/KorvaneNameMatching.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>

namespace {

// Checked in this order; the first executable path wins.
const QStringList brewCandidates{QStringLiteral("/opt/homebrew/bin/brew"),
                                 QStringLiteral("/usr/local/bin/brew")};

// One cask of brew's output; every key but these two is ignored.
struct HomebrewCask {
    QString token;
    QStringList names;
};

// The casks of `brew info --json=v2 --cask`. A cask without a text "token" or a list
// of texts "name", or an output without a "casks" list, makes the whole output unreadable.
std::optional<QList<HomebrewCask>> decodedCasks(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue casks = document.object().value(QLatin1String("casks"));
    if (!casks.isArray())
        return std::nullopt;

    QList<HomebrewCask> decoded;
    for (const QJsonValue &value : casks.toArray()) {
        // A non-object value gives an empty object here, and the check below still rejects it.
        const QJsonObject cask = value.toObject();
        const QJsonValue token = cask.value(QLatin1String("token"));
        const QJsonValue names = cask.value(QLatin1String("name"));
        // One malformed cask makes the whole output unreadable instead of being skipped.
        if (!value.isObject() || !token.isString() || !names.isArray())
            return std::nullopt;
        HomebrewCask entry{token.toString(), {}};
        for (const QJsonValue &name : names.toArray()) {
            if (!name.isString())
                return std::nullopt;
            entry.names.append(name.toString());
        }
        decoded.append(entry);
    }
    return decoded;
}

// Containment either way; an empty text is never counted as contained.
bool related(const QString &a, const QString &b)
{
    // For example, "firefox" and "firefoxdeveloperedition" are related in either argument order,
    // while "" and "x" never are.
    return (!b.isEmpty() && a.contains(b)) || (!a.isEmpty() && b.contains(a));
}

bool matches(const HomebrewCask &cask, const QString &appName, const std::optional<QString> &bundleID)
{
    QStringList candidates{KorvaneNameMatching::normalized(cask.token)};
    for (const QString &name : cask.names)
        candidates.append(KorvaneNameMatching::normalized(name));
    // The inner lambda holds a reference to the text; it only lives through the any_of calls
    // below, while appName and bundleID stay in scope.
    const auto relatedTo = [](const QString &text) {
        return [&text](const QString &candidate) { return related(text, candidate); };
    };
    // Three tests in order: exact equality with the app name, then the bundle identifier
    // containing or contained in any candidate, then containment either way with the app name.
    return candidates.contains(appName)
        || (bundleID && std::any_of(candidates.cbegin(), candidates.cend(), relatedTo(*bundleID)))
        || std::any_of(candidates.cbegin(), candidates.cend(), relatedTo(appName));
}

} // namespace

HomebrewService::HomebrewService(std::shared_ptr<FileManager> fileManager,
                                 std::shared_ptr<CommandRunning> commandRunner,
                                 std::optional<QString> installedCaskJSON)
    : m_fileManager(std::move(fileManager)),
      m_commandRunner(std::move(commandRunner)),
      m_installedCaskJSON(std::move(installedCaskJSON))
{
}

std::optional<HomebrewZapPlan> HomebrewService::zapPlan(const AppRecord &app,
                                                        std::optional<double> timeoutSeconds)
{
    const std::optional<QString> token = caskToken(app, timeoutSeconds);
    if (!token)
        return std::nullopt;
    // The argument list starts with "brew", not the found executable path, and ends with the
    // token; nothing runs here.
    return HomebrewZapPlan(*token,
                           {QStringLiteral("brew"), QStringLiteral("uninstall"), QStringLiteral("--cask"),
                            QStringLiteral("--zap"), *token},
                           QStringLiteral("Homebrew zap may remove preferences, caches, and shared "
                                          "resources defined by the cask. Review before running."));
}

std::optional<QUrl> HomebrewService::brewExecutableURL() const
{
    for (const QString &path : brewCandidates) {
        if (m_fileManager->isExecutableFile(path))
            return QUrl::fromLocalFile(path);
    }
    return std::nullopt;
}

std::optional<QString> HomebrewService::installedCaskInfoJSON(std::optional<double> timeoutSeconds)
{
    {
        // The lock is released before brew runs, so concurrent first lookups may each run it, and
        // the last output stored stays.
        const std::lock_guard lock(m_cacheLock);
        if (m_cachedInstalledCaskJSON)
            return m_cachedInstalledCaskJSON;
    }
    const std::optional<QUrl> brew = brewExecutableURL();
    // Without brew nothing is cached, so a later call looks for it again.
    if (!brew)
        return std::nullopt;
    QString output;
    try {
        // The cached output does not depend on the timeout, so a later call with another timeout
        // reuses it.
        output = m_commandRunner->run(*brew,
                                      {QStringLiteral("info"), QStringLiteral("--json=v2"),
                                       QStringLiteral("--cask"), QStringLiteral("--installed")},
                                      timeoutSeconds);
    } catch (const std::exception &) {
        // Any std::exception ends here, so HomebrewError and PlatformError both turn into no
        // result.
        return std::nullopt; // not remembered: the next lookup runs brew again
    }
    const std::lock_guard lock(m_cacheLock);
    m_cachedInstalledCaskJSON = output;
    return output;
}

std::optional<QString> HomebrewService::caskToken(const AppRecord &app,
                                                  std::optional<double> timeoutSeconds)
{
    const std::optional<QString> json =
        m_installedCaskJSON ? m_installedCaskJSON : installedCaskInfoJSON(timeoutSeconds);
    if (!json)
        return std::nullopt;
    const std::optional<QList<HomebrewCask>> casks = decodedCasks(*json);
    if (!casks)
        return std::nullopt;

    const QString appName = KorvaneNameMatching::normalized(app.name());
    std::optional<QString> bundleID;
    if (app.bundleIdentifier())
        bundleID = KorvaneNameMatching::normalized(*app.bundleIdentifier());
    // Casks are tried in output order, and the first match wins even when a later cask would match
    // exactly.
    for (const HomebrewCask &cask : *casks) {
        if (matches(cask, appName, bundleID))
            return cask.token;
    }
    return std::nullopt;
}
