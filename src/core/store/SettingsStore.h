#pragma once

#include "model/KorvaneSettings.h"
#include "store/JsonFile.h"

#include <functional>
#include <optional>

// The saved settings in "settings.json".
class SettingsStore {
public:
    using Clock = std::function<QDateTime()>;

    // Without a file location the file lies in the support folder.
    SettingsStore(std::shared_ptr<FileManager> fileManager, std::optional<QString> filePath = std::nullopt,
                  Clock clock = &QDateTime::currentDateTimeUtc);

    const QString &filePath() const { return m_file.path(); }

    // The stored settings; the defaults when the file is missing or does not read whole.
    KorvaneSettings load() const;

    // Writes the settings. A file that exists but does not read (a hand edit gone wrong)
    // is kept aside first, so its ignore lists are not lost.
    void save(const KorvaneSettings &settings) const;

private:
    KorvaneSettings decode() const;

    JsonFile m_file;
    Clock m_clock;
};
