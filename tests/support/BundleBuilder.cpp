/*
 * Collects a bundle's Info.plist values, extra folders and files in memory through chained
 * setters, each returning the builder, and writes nothing until build runs. build works through
 * the TreeBuilder. It makes Contents, then writes Info.plist in XML or binary form through
 * PropertyList, then the folders, then the files, marking executables. Setters may come in any
 * order.
 */
#include "BundleBuilder.h"

#include "platform/PropertyList.h"


#include <QFile>

#include <cstdio>
#include <cstdlib>

BundleBuilder::BundleBuilder(const TreeBuilder &tree, QString relative)
    : m_tree(tree), m_relative(std::move(relative))
{
}

BundleBuilder &BundleBuilder::value(const QString &key, const QVariant &value)
{
    // QVariantMap insert replaces an existing key, so when a key is set twice the last value wins.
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
    // The file holds a shell script line so that it can run once build sets its execute bits.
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
    // Only the uninstaller's Contents folder is created; nothing is written inside it.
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
    // Contents is created first, so Info.plist has a folder to go into and the bundle exists even
    // with withoutInfo and no files.
    const QString bundle = m_tree.folder(m_relative + QStringLiteral("/Contents"));
    if (m_writeInfo) {
        m_tree.file(m_relative + QStringLiteral("/Contents/Info.plist"),
                    m_binary ? PropertyList::binary(m_info) : PropertyList::xml(m_info));
    }
    for (const QString &folder : m_folders)
        m_tree.folder(m_relative + QLatin1Char('/') + folder);
    // Files are written after the folders. Execute bits for owner, group and others are added to
    // whatever mode the file was written with.
    for (const File &file : m_files) {
        const QString path = m_tree.file(m_relative + QLatin1Char('/') + file.relative, file.content);
        if (file.executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup
                                            | QFile::ExeOther);
    }
    // Returns the bundle folder itself, not its Contents.
    return m_tree.path(m_relative);
}
