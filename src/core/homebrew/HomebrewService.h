#pragma once

#include "homebrew/CommandRunning.h"
#include "model/AppRecord.h"
#include "model/HomebrewZapPlan.h"
#include "platform/FileManager.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

// Finds the installed Homebrew cask an application came from and previews the
// command that would remove it with its zap clean-up. Brew's list of installed casks
// is asked once; the first output that brew gives without failing is kept for the
// life of the service. Safe to call from several background tasks at once.
class HomebrewService {
public:
    // `installedCaskJSON`, when given, stands in for brew's output and brew is never run.
    HomebrewService(std::shared_ptr<FileManager> fileManager,
                    std::shared_ptr<CommandRunning> commandRunner,
                    std::optional<QString> installedCaskJSON = std::nullopt);

    HomebrewService(const HomebrewService &) = delete;
    HomebrewService &operator=(const HomebrewService &) = delete;

    // The plan for the application's cask; none when brew is missing, fails, times
    // out, gives unreadable output or lists no matching cask. Never throws.
    std::optional<HomebrewZapPlan> zapPlan(const AppRecord &app, std::optional<double> timeoutSeconds);

private:
    std::optional<QUrl> brewExecutableURL() const;
    std::optional<QString> installedCaskInfoJSON(std::optional<double> timeoutSeconds);
    std::optional<QString> caskToken(const AppRecord &app, std::optional<double> timeoutSeconds);

    std::shared_ptr<FileManager> m_fileManager;
    std::shared_ptr<CommandRunning> m_commandRunner;
    std::optional<QString> m_installedCaskJSON;
    std::mutex m_cacheLock; // guards m_cachedInstalledCaskJSON only; never held while brew runs
    std::optional<QString> m_cachedInstalledCaskJSON;
};
