#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/Bundle.h"
#include "platform/PropertyList.h"

#include <QTemporaryDir>

namespace {

const QVariantMap info{{"CFBundleIdentifier", "com.foo.Foo"},
                       {"CFBundleExecutable", "Foo"},
                       {"CFBundleName", "Foo"},
                       {"LSUIElement", true}};

} // namespace

class BundleTest : public QObject {
    Q_OBJECT

private slots:
    void readsXmlAndBinaryAlike_data()
    {
        QTest::addColumn<QByteArray>("plist");
        const QByteArray xml = PropertyList::xml(info);
        QTest::newRow("xml") << xml;
        QTest::newRow("binary") << PropertyList::binary(info);
    }

    void readsXmlAndBinaryAlike()
    {
        QFETCH(QByteArray, plist);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        tree.file("Foo.app/Contents/Info.plist", plist);
        tree.file("Foo.app/Contents/Resources/AppIcon.icns", "icon");
        const Bundle bundle(tree.path("Foo.app/"));
        QCOMPARE(bundle.path(), tree.path("Foo.app"));
        QCOMPARE(bundle.bundleIdentifier(), QStringLiteral("com.foo.Foo"));
        QCOMPARE(bundle.string("CFBundleName"), QStringLiteral("Foo"));
        QCOMPARE(bundle.string("LSUIElement"), std::nullopt); // not a text
        QCOMPARE(bundle.executablePath(), tree.path("Foo.app/Contents/MacOS/Foo"));
        QCOMPARE(bundle.resourcePath("AppIcon", "icns"), tree.path("Foo.app/Contents/Resources/AppIcon.icns"));
        QCOMPARE(bundle.resourcePath("Missing", "icns"), std::nullopt);
    }

    void missingOrBrokenInfoIsEmpty_data()
    {
        QTest::addColumn<QByteArray>("plist");
        QTest::addColumn<bool>("write");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("broken") << QByteArray("<?xml version=\"1.0\"?><plist><dict><key>") << true;
        QTest::newRow("not a dictionary") << PropertyList::xml({}).replace("<dict/>", "<string>x</string>") << true;
    }

    void missingOrBrokenInfoIsEmpty()
    {
        QFETCH(QByteArray, plist);
        QFETCH(bool, write);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        tree.folder("Tool.app/Contents");
        if (write)
            tree.file("Tool.app/Contents/Info.plist", plist);
        const Bundle bundle(tree.path("Tool.app"));
        QVERIFY(bundle.infoDictionary().isEmpty());
        QCOMPARE(bundle.bundleIdentifier(), std::nullopt);
        QCOMPARE(bundle.executablePath(), std::nullopt);
    }
};

KORVANE_TEST_MAIN(BundleTest)
#include "tst_bundle.moc"
