/*
 * Checks, row by row, which file bundleIconFile picks as a bundle's icon. A CFBundleIconFile
 * value, with or without the .icns extension, must resolve to that file directly in
 * Contents/Resources, and every other case must give no result. Each row builds Foo.app in a fresh
 * temporary folder, setting the key and writing a resource only when the row provides them. The
 * result is then compared against the expected path under the bundle.
 */
#include "BundleBuilder.h"
#include "KorvaneTestMain.h"
#include "platform/BundleIconFile.h"

#include <QTemporaryDir>

class BundleIconFileTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheIcnsFile_data()
    {
        QTest::addColumn<QVariant>("key");        // CFBundleIconFile; invalid: absent
        QTest::addColumn<QString>("resource");    // written to Contents/Resources when not empty
        QTest::addColumn<QString>("found");       // relative to the bundle; empty: none
        QTest::newRow("name") << QVariant("AppIcon") << "AppIcon.icns"
                              << "Contents/Resources/AppIcon.icns";
        QTest::newRow("name with extension") << QVariant("AppIcon.icns") << "AppIcon.icns"
                                             << "Contents/Resources/AppIcon.icns";
        QTest::newRow("file missing") << QVariant("AppIcon") << "" << "";
        QTest::newRow("other type") << QVariant("AppIcon.png") << "AppIcon.png" << "";
        QTest::newRow("key absent") << QVariant() << "AppIcon.icns" << "";
        // An empty key plus the .icns extension would name the existing ".icns" resource, yet no
        // icon is expected.
        QTest::newRow("key empty") << QVariant("") << ".icns" << "";
        QTest::newRow("key not a text") << QVariant(true) << "AppIcon.icns" << "";
        // From Contents/Resources, three levels up is the tree root, where Outside.icns really
        // exists, so only refusing a path that leaves Resources gives no result.
        QTest::newRow("path out of Resources") << QVariant("../../../Outside") << "AppIcon.icns" << "";
        QTest::newRow("subfolder") << QVariant("Icons/AppIcon") << "Icons/AppIcon.icns" << "";
    }

    void findsTheIcnsFile()
    {
        QFETCH(QVariant, key);
        QFETCH(QString, resource);
        QFETCH(QString, found);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        tree.file("Outside.icns", "icns");
        BundleBuilder builder(tree, "Foo.app");
        if (key.isValid())
            builder.value("CFBundleIconFile", key);
        if (!resource.isEmpty())
            builder.resource(resource, "icns");
        const QString path = builder.build();
        const std::optional<QString> icon = bundleIconFile(Bundle(path));
        QCOMPARE(icon, found.isEmpty() ? std::nullopt : std::optional<QString>(path + "/" + found));
    }
};

KORVANE_TEST_MAIN(BundleIconFileTest)
#include "tst_bundleiconfile.moc"
