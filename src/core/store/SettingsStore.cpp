/*
 * Loads and saves settings through one JsonFile, placed at the given path or else as settings.json
 * in the support folder.
 */
#include "store/SettingsStore.h"

#include "store/JsonCoding.h"

static const QString settingsFileName = QStringLiteral("settings.json");

SettingsStore::SettingsStore(std::shared_ptr<FileManager> fileManager,
                             std::optional<QString> filePath, Clock clock)
    : m_file(fileManager, filePath ? *filePath
                                   : JsonFile::supportFolder(*fileManager) + QLatin1Char('/')
                                       + settingsFileName),
      m_clock(std::move(clock))
{
}

KorvaneSettings SettingsStore::decode() const
{
    return JsonCoding::decodeKorvaneSettings(JsonObjectReader(m_file.read(), QString()));
}

KorvaneSettings SettingsStore::load() const
{
    // Any PlatformError from reading, parsing or decoding yields the defaults, and the bad file
    // stays in place until the next save.
    try {
        return decode();
    } catch (const PlatformError &) {
        return KorvaneSettings();
    }
}

void SettingsStore::save(const KorvaneSettings &settings) const
{
    // The current file is decoded again before being replaced; only a file that fails is moved
    // aside, and the new settings are then written at the original path.
    if (m_file.exists()) {
        try {
            decode();
        } catch (const PlatformError &) {
            m_file.keepAside(m_clock());
        }
    }
    m_file.write(JsonCoding::encode(settings));
}
