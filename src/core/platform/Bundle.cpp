#include "platform/Bundle.h"

#include "platform/PropertyList.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>

namespace {

// Far above any real information list (a few kilobytes); a larger one reads as broken.
constexpr qsizetype maxInfoSize = 4 * 1024 * 1024;

bool isTooLarge(const PlatformError &error)
{
    return error.underlyingError() && error.underlyingError()->code() == EFBIG;
}

} // namespace

// An information list refused for a bound is logged, so that the bundle listed under its
// folder name without an identifier is explained; a missing or broken one is not.
Bundle::Bundle(QString path, const FileManager &fileManager)
    : m_path(QDir::cleanPath(path)), m_fileManager(&fileManager)
{
    QString refusal;
    try {
        auto info = PropertyList::Document::parse(
            fileManager.contentsOfRegularFile(m_path + QStringLiteral("/Contents/Info.plist"), maxInfoSize),
            &refusal);
        if (info && info->isDictionary())
            m_info = std::move(info);
    } catch (const PlatformError &error) {
        // No readable information list: an empty dictionary.
        if (isTooLarge(error))
            refusal = QStringLiteral("larger than %1 MiB").arg(maxInfoSize / (1024 * 1024));
    }
    if (!refusal.isEmpty())
        SystemLog::write(QStringLiteral("Ignored the Info.plist of %1: %2").arg(m_path, refusal));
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
