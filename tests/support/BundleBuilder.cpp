#include "BundleBuilder.h"

#include "platform/PropertyList.h"

#include <plist/plist.h>

#include <QFile>

#include <cstdio>
#include <cstdlib>

BundleBuilder::BundleBuilder(const TreeBuilder &tree, QString relative)
    : m_tree(tree), m_relative(std::move(relative))
{
}

BundleBuilder &BundleBuilder::value(const QString &key, const QVariant &value)
{
    m_info.insert(key, value);
    return *this;
}

BundleBuilder &BundleBuilder::identifier(const QString &identifier)
{
    return value(QStringLiteral("CFBundleIdentifier"), identifier);
}

BundleBuilder &BundleBuilder::name(const QString &name)
{
    return value(QStringLiteral("CFBundleName"), name);
}

BundleBuilder &BundleBuilder::displayName(const QString &name)
{
    return value(QStringLiteral("CFBundleDisplayName"), name);
}

BundleBuilder &BundleBuilder::versions(const QString &version, const QString &shortVersion)
{
    value(QStringLiteral("CFBundleVersion"), version);
    return value(QStringLiteral("CFBundleShortVersionString"), shortVersion);
}

BundleBuilder &BundleBuilder::executable(const QString &name)
{
    m_files.append({QStringLiteral("Contents/MacOS/") + name, "#!/bin/sh\n", true});
    return value(QStringLiteral("CFBundleExecutable"), name);
}

BundleBuilder &BundleBuilder::masReceipt()
{
    m_files.append({QStringLiteral("Contents/_MASReceipt/receipt"), "receipt", false});
    return *this;
}

BundleBuilder &BundleBuilder::resource(const QString &fileName, const QByteArray &content)
{
    m_files.append({QStringLiteral("Contents/Resources/") + fileName, content, false});
    return *this;
}

BundleBuilder &BundleBuilder::uninstallerInResources(const QString &fileName)
{
    m_folders.append(QStringLiteral("Contents/Resources/") + fileName + QStringLiteral("/Contents"));
    return *this;
}

BundleBuilder &BundleBuilder::binaryInfo()
{
    m_binary = true;
    return *this;
}

BundleBuilder &BundleBuilder::withoutInfo()
{
    m_writeInfo = false;
    return *this;
}

QString BundleBuilder::build() const
{
    const QString bundle = m_tree.folder(m_relative + QStringLiteral("/Contents"));
    if (m_writeInfo) {
        m_tree.file(m_relative + QStringLiteral("/Contents/Info.plist"),
                    m_binary ? binaryPropertyList(m_info) : PropertyList::xml(m_info));
    }
    for (const QString &folder : m_folders)
        m_tree.folder(m_relative + QLatin1Char('/') + folder);
    for (const File &file : m_files) {
        const QString path = m_tree.file(m_relative + QLatin1Char('/') + file.relative, file.content);
        if (file.executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup
                                            | QFile::ExeOther);
    }
    return m_tree.path(m_relative);
}

QByteArray BundleBuilder::binaryPropertyList(const QVariantMap &dictionary)
{
    const QByteArray xml = PropertyList::xml(dictionary);
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    if (!root) {
        std::fprintf(stderr, "BundleBuilder: cannot convert an Info.plist\n");
        std::abort();
    }
    char *data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    const QByteArray result(data, qsizetype(length));
    plist_to_bin_free(data);
    plist_free(root);
    return result;
}
