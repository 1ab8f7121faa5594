#pragma once

#include "TreeBuilder.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Writes an application bundle below a TreeBuilder's root for tests:
//
//     BundleBuilder(tree, "Applications/Foo.app").identifier("com.foo.Foo").executable("Foo")
//         .binaryInfo().masReceipt().build();
//
// Contents/Info.plist holds the values set (XML unless asked for the binary form) and is
// written even when empty, unless withoutInfo() is asked for. Failures abort the test.
class BundleBuilder {
public:
    BundleBuilder(const TreeBuilder &tree, QString relative);

    // Any Info.plist value; the named setters below are shorthands.
    BundleBuilder &value(const QString &key, const QVariant &value);
    BundleBuilder &identifier(const QString &identifier);   // CFBundleIdentifier
    BundleBuilder &name(const QString &name);               // CFBundleName
    BundleBuilder &displayName(const QString &name);        // CFBundleDisplayName
    BundleBuilder &versions(const QString &version, const QString &shortVersion);
    // CFBundleExecutable and an executable file Contents/MacOS/<name>.
    BundleBuilder &executable(const QString &name);
    // Contents/_MASReceipt/receipt, the Mac App Store's mark.
    BundleBuilder &masReceipt();
    // A file Contents/Resources/<fileName>.
    BundleBuilder &resource(const QString &fileName, const QByteArray &content = {});
    // An uninstaller application bundle Contents/Resources/<fileName>.
    BundleBuilder &uninstallerInResources(const QString &fileName = QStringLiteral("Uninstall.app"));

    BundleBuilder &binaryInfo();
    BundleBuilder &withoutInfo();

    // Writes the bundle and returns its full path.
    QString build() const;

private:
    struct File {
        QString relative;
        QByteArray content;
        bool executable;
    };

    TreeBuilder m_tree;
    QString m_relative;
    QVariantMap m_info;
    QList<File> m_files;
    QStringList m_folders;
    bool m_binary = false;
    bool m_writeInfo = true;
};
