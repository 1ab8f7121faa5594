#include "BinaryPlistWriter.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/BinaryPropertyListShape.h"
#include "platform/BinaryPropertyListTexts.h"
#include "platform/Bundle.h"
#include "platform/PropertyList.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>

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

// "com.nully.app", a NUL and "x" up to `length` bytes.
QByteArray nullyText(qsizetype length)
{
    QByteArray text = QByteArray("com.nully.app") + '\0';
    return text + QByteArray(length - text.size(), 'x');
}

// The identifier as a text of `length` bytes with a NUL, named by `entries` further object
// numbers that an array "Texts" refers to when `referenced`.
QByteArray binaryWithSharedText(qsizetype length, int entries, bool referenced)
{
    BinaryPlistWriter writer;
    const int text = writer.ascii(nullyText(length));
    QList<int> names;
    for (int i = 0; i < entries; ++i)
        names.append(writer.sameAs(text));
    QList<int> keys{writer.ascii("CFBundleIdentifier")};
    QList<int> values{text};
    if (referenced) {
        keys.append(writer.ascii("Texts"));
        values.append(writer.array(names));
    }
    return writer.bytes(writer.dict(keys, values));
}

// The identifier and an array "Texts" of `count` texts of `length` bytes with a NUL.
QByteArray binaryWithTexts(int count, qsizetype length)
{
    BinaryPlistWriter writer;
    const int key = writer.ascii("CFBundleIdentifier");
    const int identifier = writer.ascii(nullyText(length));
    QList<int> texts;
    for (int i = 0; i < count; ++i)
        texts.append(writer.ascii(nullyText(length)));
    return writer.bytes(writer.dict({key, writer.ascii("Texts")}, {identifier, writer.array(texts)}));
}

// The identifier and an array "Texts" of `count` references to one text of `length` bytes.
QByteArray binaryWithReferences(int count, qsizetype length)
{
    BinaryPlistWriter writer;
    const int key = writer.ascii("CFBundleIdentifier");
    const int identifier = writer.ascii(nullyText(length));
    return writer.bytes(writer.dict({key, writer.ascii("Texts")}, {identifier, writer.array(QList<int>(count, identifier))}));
}

// `count` texts, each beginning inside the one before and running to the end of the last,
// `tail` bytes of "x". Each holds the NULs of the 8-byte lengths after it but the last; the
// top object is the last.
QByteArray binaryWithOverlappingTexts(int count, qsizetype tail)
{
    constexpr qsizetype markerSize = 10; // the marker, an 8-byte integer's marker, the length
    QByteArray data("bplist00");
    for (int i = 0; i < count; ++i) {
        QByteArray marker("\x5F\x13", 2);
        marker.append(QByteArray(8, '\0'));
        qToBigEndian(quint64((count - 1 - i) * markerSize + tail), marker.data() + 2);
        data.append(marker);
    }
    data.append(QByteArray(tail, 'x'));
    const quint32 table = quint32(data.size());
    for (int i = 0; i < count; ++i) {
        data.append(QByteArray(4, '\0'));
        qToBigEndian(quint32(8 + markerSize * i), data.data() + data.size() - 4);
    }
    QByteArray trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = 4;
    qToBigEndian(quint64(count), trailer.data() + 8);
    qToBigEndian(quint64(count - 1), trailer.data() + 16);
    qToBigEndian(quint64(table), trailer.data() + 24);
    return data + trailer;
}

// Object types of a binary list, the high half of a marker.
constexpr int dataType = 0x4;
constexpr int asciiType = 0x5;
constexpr int utf16Type = 0x6;

// The identifier as a text of `nulLength` bytes with a NUL (rewritten after the other
// objects) and an array "Texts" of `references` references to an object of `type`, placed
// last, whose marker claims `claimedBytes` of contents while only "yyyy" follows it.
QByteArray binaryClaimingPastTheObjects(int type, qsizetype claimedBytes, int references, qsizetype nulLength)
{
    BinaryPlistWriter writer;
    constexpr int claiming = 5;
    const int key = writer.ascii("CFBundleIdentifier");
    const int identifier = writer.ascii(nullyText(nulLength));
    const int textsKey = writer.ascii("Texts");
    const int texts = writer.array(QList<int>(references, claiming));
    const int top = writer.dict({key, textsKey}, {identifier, texts});
    const int last = writer.claiming(type, claimedBytes / (type == utf16Type ? 2 : 1), "yyyy");
    Q_ASSERT(last == claiming);
    return writer.bytes(top);
}

// The list with the offset-table entry of `object` set to `offset` (the writer's 4-byte
// entries).
QByteArray withOffset(QByteArray list, int object, quint32 offset)
{
    const quint64 table = qFromBigEndian<quint64>(list.constData() + list.size() - 8);
    qToBigEndian(offset, list.data() + table + 4 * object);
    return list;
}

quint32 offsetTableOf(const QByteArray &list)
{
    return quint32(qFromBigEndian<quint64>(list.constData() + list.size() - 8));
}

// Characters of the texts and bytes of the data a value holds, counted once per reference.
qsizetype contentOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        qsizetype sum = 0;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            sum += it.key().size() + contentOf(it.value());
        return sum;
    }
    case QMetaType::QVariantList: {
        qsizetype sum = 0;
        for (const QVariant &item : value.toList())
            sum += contentOf(item);
        return sum;
    }
    case QMetaType::QString:
        return value.toString().size();
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    default:
        return 0;
    }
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

    // What a binary list is read into stays within the bound of the file: a text is
    // rewritten once however many entries name it, and a list whose texts and data, copied
    // once per reference, or whose rewritten form would pass 4 MiB is refused, the bound
    // named for the log.
    void binaryListsReadIntoBoundedCopies_data()
    {
        QTest::addColumn<QByteArray>("plist");
        QTest::addColumn<qsizetype>("identifierLength");
        QTest::addColumn<qsizetype>("textBytes"); // what the rewrite may add beside wider offsets
        QTest::addColumn<QString>("refusal");
        const QString tooMuchContent = QStringLiteral("more than 4 MiB of texts and data, copied once per reference");
        const QString tooLarge = QStringLiteral("larger than 4 MiB once its texts are rewritten");
        QTest::newRow("40,000 entries naming one text of 10,000 bytes")
            << binaryWithSharedText(10000, 40000, false) << qsizetype(10000) << qsizetype(10 + 2 * 10000)
            << QString();
        QTest::newRow("one entry per text")
            << binaryWithTexts(100, 1000) << qsizetype(1000) << qsizetype(101 * (10 + 2 * 1000)) << QString();
        QTest::newRow("rewritten to just under 4 MiB") << binaryWithSharedText(1300000, 0, false)
                                                        << qsizetype(1300000) << qsizetype(10 + 2 * 1300000) << QString();
        QTest::newRow("rewritten past 4 MiB")
            << binaryWithSharedText(1500000, 0, false) << qsizetype(0) << qsizetype(0) << tooLarge;
        QTest::newRow("1,000 texts of 10 KB and more that overlap")
            << binaryWithOverlappingTexts(1000, 10000) << qsizetype(0) << qsizetype(0) << tooLarge;
        QTest::newRow("1,000 references to entries naming one text")
            << binaryWithSharedText(10000, 1000, true) << qsizetype(0) << qsizetype(0) << tooMuchContent;
        QTest::newRow("1,000 references to one text")
            << binaryWithReferences(1000, 10000) << qsizetype(0) << qsizetype(0) << tooMuchContent;
    }

    void binaryListsReadIntoBoundedCopies()
    {
        QFETCH(QByteArray, plist);
        QFETCH(qsizetype, identifierLength);
        QFETCH(qsizetype, textBytes);
        QFETCH(QString, refusal);
        QVERIFY(plist.size() < 4 * 1024 * 1024);
        QString why;
        const auto document = PropertyList::Document::parse(plist, &why);
        QCOMPARE(why, refusal);
        QCOMPARE(document.has_value(), refusal.isEmpty());
        QTemporaryDir dir;
        const Bundle bundle = bundleWithInfo(TreeBuilder(dir.path()), plist);
        if (!document) {
            QCOMPARE(bundle.bundleIdentifier(), std::nullopt);
            return;
        }
        QCOMPARE(bundle.bundleIdentifier().value_or(QString()).toUtf8(), nullyText(identifierLength));
        for (const QVariant &text : bundle.infoDictionary().value("Texts").toList())
            QCOMPARE(text.toString().toUtf8(), nullyText(1000));
        // Offsets are rewritten 8 bytes wide; the writer wrote them 4 bytes wide.
        const qsizetype entries = qFromBigEndian<quint64>(plist.constData() + plist.size() - 24);
        const auto rewritten = BinaryPropertyListTexts::withStoredLengths(plist, 4 * 1024 * 1024);
        QVERIFY(rewritten);
        QCOMPARE_LE(rewritten->size(), plist.size() + textBytes + 4 * entries);
    }

    // An object whose claimed contents run past the objects is left alone by the rewrite and,
    // once the offset table moves behind the rewritten texts, lies inside the list: the
    // bytes handed to libplist are what the bound is checked on.
    void objectsClaimingPastTheObjectsAreBoundedWhereParsed_data()
    {
        QTest::addColumn<QByteArray>("plist");
        const struct {
            const char *name;
            int type;
        } types[] = {{"ASCII", asciiType}, {"data", dataType}, {"UTF-16", utf16Type}};
        for (const auto &type : types) {
            for (const int references : {1000, 40000})
                QTest::addRow("%s claiming 1,000,000 bytes, %d references", type.name, references)
                    << binaryClaimingPastTheObjects(type.type, 1000000, references, 600000);
        }
    }

    void objectsClaimingPastTheObjectsAreBoundedWhereParsed()
    {
        QFETCH(QByteArray, plist);
        QVERIFY(plist.size() < 800 * 1000);
        QString why;
        const auto parsed = PropertyList::parsedBytes(plist, &why);
        QCOMPARE(parsed.has_value(), false);
        QCOMPARE(why, QStringLiteral("more than 4 MiB of texts and data, copied once per reference"));
        QTemporaryDir dir;
        const Bundle bundle = bundleWithInfo(TreeBuilder(dir.path()), plist);
        QVERIFY(bundle.infoDictionary().isEmpty());
    }

    // Lists the rewrite changes, with objects and offsets at and past the edge of the objects:
    // what libplist is handed keeps within the bounds that were checked, and so does what it
    // reads from it.
    void whatLibplistIsHandedPassedTheBounds_data()
    {
        QTest::addColumn<QByteArray>("plist");
        constexpr qsizetype nulLength = 3000; // rewritten to about 6,000 bytes
        const struct {
            const char *name;
            qsizetype bytes;
        } claims[] = {{"just past the objects", 5},
                      {"into the rewritten texts", 4500},
                      {"to the rewritten offset table", 6000},
                      {"past the rewritten list", 100000}};
        const struct {
            const char *name;
            int type;
        } types[] = {{"ASCII", asciiType}, {"data", dataType}, {"UTF-16", utf16Type}};
        for (const auto &type : types) {
            for (const auto &claim : claims) {
                for (const int references : {1, 2, 1000})
                    QTest::addRow("%s claiming %s, %d references", type.name, claim.name, references)
                        << binaryClaimingPastTheObjects(type.type, claim.bytes, references, nulLength);
            }
        }
        const QByteArray plain = binaryClaimingPastTheObjects(asciiType, 4, 1000, nulLength);
        const quint32 table = offsetTableOf(plain);
        QTest::newRow("entry naming the offset table") << withOffset(plain, 5, table);
        QTest::newRow("entry naming the last byte before the offset table") << withOffset(plain, 5, table - 1);
        QTest::newRow("entry naming the trailer") << withOffset(plain, 5, quint32(plain.size() - 32));
        QTest::newRow("unreferenced entry naming the offset table") << [&] {
            BinaryPlistWriter writer;
            const int key = writer.ascii("CFBundleIdentifier");
            const int top = writer.dict({key}, {writer.ascii(nullyText(nulLength))});
            writer.ascii("spare");
            const QByteArray list = writer.bytes(top);
            return withOffset(list, 3, offsetTableOf(list));
        }();
        QTest::newRow("key claiming past the objects") << [] {
            BinaryPlistWriter writer;
            const int key = writer.ascii("CFBundleIdentifier");
            const int top = writer.dict({key, 3}, {writer.ascii(nullyText(nulLength)), key});
            writer.claiming(asciiType, 5000, "Key");
            return writer.bytes(top);
        }();
        QTest::newRow("NUL text claiming past the objects, another rewritten") << [] {
            BinaryPlistWriter writer;
            const int key = writer.ascii("CFBundleIdentifier");
            const int textsKey = writer.ascii("Texts");
            const int top = writer.dict({key, textsKey}, {writer.ascii(nullyText(nulLength)),
                                                          writer.array(QList<int>(1000, 5))});
            writer.claiming(asciiType, 5000, QByteArray("a\0b", 3));
            return writer.bytes(top);
        }();
    }

    void whatLibplistIsHandedPassedTheBounds()
    {
        QFETCH(QByteArray, plist);
        constexpr qsizetype bound = 4 * 1024 * 1024;
        const auto parsed = PropertyList::parsedBytes(plist);
        if (!parsed)
            return;
        QCOMPARE_LE(parsed->size(), bound);
        QCOMPARE(BinaryPropertyListShape::verdict(*parsed, 100000, 512, bound),
                 BinaryPropertyListShape::Verdict::withinBounds);
        if (const auto value = PropertyList::parse(plist))
            QCOMPARE_LE(contentOf(*value), bound);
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
