#include "platform/Bundle.h"

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Far above any real information list (a few kilobytes); a larger one reads as broken.
constexpr qsizetype maxInfoSize = 4 * 1024 * 1024;

} // namespace

Bundle::Bundle(QString path, const FileManager &fileManager)
    : m_path(QDir::cleanPath(path)), m_fileManager(&fileManager)
{
    try {
        auto info = PropertyList::Document::parse(fileManager.contentsOfRegularFile(
            m_path + QStringLiteral("/Contents/Info.plist"), maxInfoSize));
        if (info && info->isDictionary())
            m_info = std::move(info);
    } catch (const PlatformError &) {
        // No readable information list: an empty dictionary.
    }
}

Bundle Bundle::mainBundle()
{
    return Bundle(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")));
}

QVariantMap Bundle::infoDictionary() const
{
    return m_info ? m_info->value().toMap() : QVariantMap();
}

std::optional<QString> Bundle::string(const QString &key) const
{
    const std::optional<QVariant> value = m_info ? m_info->value(key) : std::nullopt;
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    return value->toString();
}

std::optional<QString> Bundle::bundleIdentifier() const
{
    return string(QStringLiteral("CFBundleIdentifier"));
}

std::optional<QString> Bundle::executablePath() const
{
    const auto name = string(QStringLiteral("CFBundleExecutable"));
    if (!name)
        return std::nullopt;
    return m_path + QStringLiteral("/Contents/MacOS/") + *name;
}

std::optional<QString> Bundle::resourcePath(const QString &name, const QString &type) const
{
    const QString path = m_path + QStringLiteral("/Contents/Resources/") + name
        + (type.isEmpty() ? QString() : QLatin1Char('.') + type);
    if (!m_fileManager->fileExists(path))
        return std::nullopt;
    return path;
}
