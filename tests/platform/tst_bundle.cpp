#include "BinaryPlistWriter.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/Bundle.h"
#include "platform/PropertyList.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

const QVariantMap info{{"CFBundleIdentifier", "com.foo.Foo"},
                       {"CFBundleExecutable", "Foo"},
                       {"CFBundleName", "Foo"},
                       {"LSUIElement", true}};

const QString nullyIdentifier = QStringLiteral("com.nully.app") + QChar(0) + QStringLiteral("x");

QByteArray xmlWithIdentifier(const QByteArray &identifier)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>" + identifier + "</string></dict></plist>\n";
}

QByteArray utf16(const QByteArray &utf8, QStringEncoder::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder(QString::fromUtf8(utf8).replace("UTF-8", "UTF-16"));
}

// The identifier as an ASCII object (its UTF-8 bytes) or a UTF-16 one, beside the name
// "Nully" in ASCII.
QByteArray binaryWithIdentifier(const QString &identifier, bool ascii)
{
    BinaryPlistWriter writer;
    const int key = writer.ascii("CFBundleIdentifier");
    const int value = ascii ? writer.ascii(identifier.toUtf8()) : writer.utf16(identifier);
    const int nameKey = writer.ascii("CFBundleName");
    return writer.bytes(writer.dict({key, nameKey}, {value, writer.ascii("Nully")}));
}

QByteArray binaryWithKey(const QString &key)
{
    BinaryPlistWriter writer;
    const int name = writer.utf16(key);
    const int value = writer.ascii("x");
    return writer.bytes(writer.dict({name}, {value}));
}

// The identifier given twice, "first" and then "second".
QByteArray binaryWithIdentifierTwice()
{
    BinaryPlistWriter writer;
    const int key = writer.ascii("CFBundleIdentifier");
    const int again = writer.ascii("CFBundleIdentifier");
    return writer.bytes(writer.dict({key, again}, {writer.ascii("first"), writer.ascii("second")}));
}

// A dictionary of the identifier com.big.Big, an array of `count` Booleans and one more
// text: 7 nodes and the Booleans, keys counted.
QByteArray xmlWithEntries(int count)
{
    return xmlWithIdentifier("com.big.Big</string><key>Entries</key><array>"
                             + QByteArray("<true/>").repeated(count) + "</array><key>Last</key><string>x");
}

QByteArray nestedXmlArrays(int levels)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(levels)
        + QByteArray("</array>").repeated(levels) + "</plist>";
}

Bundle bundleWithInfo(const TreeBuilder &tree, const QByteArray &plist)
{
    tree.file("Odd.app/Contents/Info.plist", plist);
    return Bundle(tree.path("Odd.app"));
}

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

    // Text forms the platform reads: a UTF-8 mark, UTF-16 in both byte orders, a NUL kept.
    void readsEveryTextForm_data()
    {
        QTest::addColumn<QByteArray>("plist");
        QTest::addColumn<QString>("identifier");
        const QByteArray xml = xmlWithIdentifier("com.foo.Foo");
        QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" + xml << "com.foo.Foo";
        QTest::newRow("UTF-16 big-endian") << utf16(xml, QStringEncoder::Utf16BE) << "com.foo.Foo";
        QTest::newRow("UTF-16 little-endian") << utf16(xml, QStringEncoder::Utf16LE) << "com.foo.Foo";
    }

    void readsEveryTextForm()
    {
        QFETCH(QByteArray, plist);
        QFETCH(QString, identifier);
        QTemporaryDir dir;
        const Bundle bundle = bundleWithInfo(TreeBuilder(dir.path()), plist);
        QCOMPARE(bundle.bundleIdentifier(), identifier);
    }

    // Binary texts read with their stored length, a NUL and what follows it included; the
    // other objects of the list read as they stand.
    void binaryTextsKeepANul_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("ascii");
        QTest::newRow("ASCII") << nullyIdentifier << true;
        QTest::newRow("ASCII, length in the marker") << QStringLiteral("a") + QChar(0) + "b" << true;
        QTest::newRow("ASCII, NUL last") << QStringLiteral("com.nully.app") + QChar(0) << true;
        QTest::newRow("ASCII object of UTF-8 bytes") << QStringLiteral("Caf\u00e9") + QChar(0) << true;
        QTest::newRow("UTF-16") << nullyIdentifier << false;
    }

    void binaryTextsKeepANul()
    {
        QFETCH(QString, identifier);
        QFETCH(bool, ascii);
        QTemporaryDir dir;
        const Bundle bundle = bundleWithInfo(TreeBuilder(dir.path()), binaryWithIdentifier(identifier, ascii));
        QCOMPARE(bundle.bundleIdentifier().value_or(QStringLiteral("(none)")), identifier);
        QCOMPARE(bundle.infoDictionary(),
                 (QVariantMap{{"CFBundleIdentifier", identifier}, {"CFBundleName", "Nully"}}));
    }

    // The information list is read key by key: a key given twice reads as the whole list does.
    void keyGivenTwiceReadsItsLastValue_data()
    {
        QTest::addColumn<QByteArray>("plist");
        QTest::newRow("xml") << xmlWithIdentifier("first</string><key>CFBundleIdentifier</key><string>second");
        QTest::newRow("binary") << binaryWithIdentifierTwice();
    }

    void keyGivenTwiceReadsItsLastValue()
    {
        QFETCH(QByteArray, plist);
        QTemporaryDir dir;
        const Bundle bundle = bundleWithInfo(TreeBuilder(dir.path()), plist);
        QCOMPARE(bundle.bundleIdentifier(), QStringLiteral("second"));
        QCOMPARE(bundle.infoDictionary(), (QVariantMap{{"CFBundleIdentifier", "second"}}));
    }

    // libplist keeps the length of an XML text with a raw NUL but not what follows the NUL:
    // the identifier still holds a NUL, so it is never taken for "com.nully.app".
    void rawNulInAnXmlTextIsKept()
    {
        QTemporaryDir dir;
        const Bundle bundle =
            bundleWithInfo(TreeBuilder(dir.path()), xmlWithIdentifier(nullyIdentifier.toUtf8()));
        const QString identifier = bundle.bundleIdentifier().value_or(QString());
        QVERIFY(identifier.startsWith(QStringLiteral("com.nully.app") + QChar(0)));
    }

    // Lists that crashed, blocked or exhausted the reader read as broken, and soon.
    void hostileInfoReadsAsBroken_data()
    {
        QTest::addColumn<QByteArray>("plist");
        QTest::newRow("U+0000 in a binary key") << binaryWithKey(QStringLiteral("a") + QChar(0));
        QTest::newRow("XML 100,000 deep") << nestedXmlArrays(100000);
        QTest::newRow("XML 300,000 deep, under 4 MB")
            << "<plist>" + QByteArray("<dict>").repeated(300000) + QByteArray("</dict>").repeated(300000)
                + "</plist>";
        QTest::newRow("binary 100,000 deep") << BinaryPlistWriter::nestedArrays(100000, 1);
        QTest::newRow("binary 8 references per level, 9 deep")
            << BinaryPlistWriter::nestedArrays(9, 8);
        QTest::newRow("binary array inside itself") << [] {
            BinaryPlistWriter writer;
            return writer.bytes(writer.array({0}));
        }();
        // The last object's length runs into the offset table and reads 2^59.
        QTest::newRow("binary length read from the offset table")
            << QByteArray::fromHex("62706c69737430305a6162636465666768696aaf13080000000000000101"
                                   "000000000000000200000000000000000000000000000014");
        QTest::newRow("UTF-16 that does not decode") << QByteArray("\xFE\xFF\xD8\x00", 4);
        QTest::newRow("larger than 4 MB")
            << xmlWithIdentifier(QByteArray(4 * 1024 * 1024, 'a'));
        QTest::newRow("XML of 100,001 nodes, shallow") << xmlWithEntries(99994);
    }

    void hostileInfoReadsAsBroken()
    {
        QFETCH(QByteArray, plist);
        QTemporaryDir dir;
        const Bundle bundle = bundleWithInfo(TreeBuilder(dir.path()), plist);
        QVERIFY(bundle.infoDictionary().isEmpty());
        QCOMPARE(bundle.bundleIdentifier(), std::nullopt);
    }

    void boundsLeaveOrdinaryShapesAlone()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const auto deep = PropertyList::parse(nestedXmlArrays(100));
        QVERIFY(deep && deep->typeId() == QMetaType::QVariantList);
        const auto shared = PropertyList::parse(BinaryPlistWriter::nestedArrays(4, 8)); // 4,681 nodes
        QVERIFY(shared && shared->toList().size() == 8);

        QVariantList entries;
        for (int i = 0; i < 80000; ++i)
            entries.append(QStringLiteral("entry %1").arg(i));
        const Bundle bundle = bundleWithInfo(
            tree, PropertyList::binary({{"CFBundleIdentifier", "com.big.Big"}, {"Entries", entries}}));
        QCOMPARE(bundle.bundleIdentifier(), QStringLiteral("com.big.Big"));
        QCOMPARE(bundle.infoDictionary().value("Entries").toList().size(), 80000);
        const Bundle atTheBound = bundleWithInfo(tree, xmlWithEntries(99993)); // 100,000 nodes
        QCOMPARE(atTheBound.bundleIdentifier(), QStringLiteral("com.big.Big"));
        QCOMPARE(atTheBound.infoDictionary().value("Entries").toList().size(), 99993);
    }

    // A FIFO would block the read forever, /dev/zero never ends: neither is a regular file.
    void infoThatIsNoRegularFileReadsAsBrokenAtOnce_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("link to /dev/zero") << false;
    }

    void infoThatIsNoRegularFileReadsAsBrokenAtOnce()
    {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        tree.folder("Odd.app/Contents");
        const QString info = tree.path("Odd.app/Contents/Info.plist");
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(info).constData(), 0600), 0);
        else
            tree.link("Odd.app/Contents/Info.plist", "/dev/zero");
        const Bundle bundle(tree.path("Odd.app"));
        QVERIFY(bundle.infoDictionary().isEmpty());
    }
};

KORVANE_TEST_MAIN(BundleTest)
#include "tst_bundle.moc"
