/*
 * Checks the icon pipeline from symbol names and bundle files to images. SymbolTable must map
 * every SF Symbols name the views use to a symbolic theme file, and SymbolImageProvider must draw
 * those files tinted by a ?color= query. Icns data must yield the best decodable member for a
 * requested size. FileIconImageProvider and appIconImage must turn bundles, folders and files into
 * images, falling back to Adwaita theme icons or the window icon. Asynchronous providers are
 * driven through requestImage, which waits for finished and reads the texture factory's image.
 * File managers handed to the provider either refuse chosen reads or record the path and thread of
 * each one.
 */
#include "BundleBuilder.h"
#include "FailingFileManager.h"
#include "IcnsFile.h"
#include "ForwardingFileManager.h"
#include "KorvaneTestMain.h"
#include "icons/AppIconImage.h"
#include "icons/AppIconImageProvider.h"
#include "icons/FileIconImageProvider.h"
#include "icons/IcnsImage.h"
#include "icons/IconTheme.h"
#include "icons/SymbolImageProvider.h"
#include "icons/SymbolTable.h"

#include <QBuffer>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

namespace {

// Every SF Symbols name the views of the main window and the settings window draw.
const QStringList viewSymbols = {
    "house.fill", "list.bullet.rectangle", "ellipsis.circle.fill", "folder.badge.questionmark",
    "square.grid.2x2", "clock.arrow.circlepath", "gearshape", "xmark", "list.bullet",
    "magnifyingglass", "xmark.circle.fill", "sparkle.magnifyingglass", "exclamationmark.triangle",
    "lock.fill", "magnifyingglass.circle.fill", "checkmark.circle.fill",
    "exclamationmark.triangle.fill", "switch.2", "lock.shield", "arrow.clockwise", "face.smiling",
    "questionmark.circle", "xmark.octagon", "trash", "checkmark.circle", "checkmark.shield",
    "exclamationmark.shield", "questionmark.shield", "circle", "folder.badge.plus",
    "questionmark.folder", "trash.circle", "terminal", "chart.line.uptrend.xyaxis",
};

// Solid colour of the fixture icons, so a drawn bundle icon is told apart from any theme fallback.
const QColor fixtureIconColour(0xc0, 0x20, 0xa0);

// Highest alpha over all pixels after converting to ARGB32; 0 means nothing visible was drawn.
int largestAlpha(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            largest = qMax(largest, qAlpha(pixels.pixel(x, y)));
    }
    return largest;
}

// Whether some pixel is drawn and every pixel drawn at least half as opaque as the most
// opaque one (edges blend too little colour to compare) has the colour.
bool isDrawnIn(const QImage &image, const QColor &colour)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    // With a most opaque pixel of alpha 255, pixels below 127 are skipped; qMax keeps the
    // threshold at least 1, so an image of alpha 0 throughout counts as not drawn.
    const int drawnAlpha = qMax(1, largestAlpha(pixels) / 2);
    bool drawn = false;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor pixel = pixels.pixelColor(x, y);
            if (pixel.alpha() < drawnAlpha)
                continue;
            drawn = true;
            // Each channel may differ by up to 3, so for #1e90ff a red of 0x1b to 0x21 passes.
            if (qAbs(pixel.red() - colour.red()) > 3 || qAbs(pixel.green() - colour.green()) > 3
                || qAbs(pixel.blue() - colour.blue()) > 3)
                return false;
        }
    }
    // False for an empty or fully transparent image.
    return drawn;
}

// Compared premultiplied, the form a texture factory hands images back in.
bool sameImage(const QImage &a, const QImage &b)
{
    const auto format = QImage::Format_ARGB32_Premultiplied;
    // A null first image never matches, not even a null second one.
    return !a.isNull() && a.convertToFormat(format) == b.convertToFormat(format);
}

QImage solidImage(int size, const QColor &colour)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Encodes through Qt's icns image writer into memory.
QByteArray icnsOf(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "icns").write(image);
    return data;
}

// Forwards to the real file manager and notes the path and thread of every read.
class RecordingReadsFileManager : public ForwardingFileManager {
public:
    struct Read {
        QString path;
        QThread *thread;
    };

    // Each override records before forwarding, so lookups of missing paths are noted too.
    bool fileExists(const QString &path, bool *isDirectory = nullptr) const override
    {
        record(path);
        return ForwardingFileManager::fileExists(path, isDirectory);
    }

    QByteArray contentsOfRegularFile(const QString &path, qsizetype maxSize) const override
    {
        record(path);
        return ForwardingFileManager::contentsOfRegularFile(path, maxSize);
    }

    // Returns a copy taken under the mutex, since reads are recorded from the provider's worker
    // threads while the test thread calls this.
    QList<Read> reads() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_reads;
    }

private:
    void record(const QString &path) const
    {
        const QMutexLocker locker(&m_mutex);
        m_reads.append({path, QThread::currentThread()});
    }

    // Mutable so the const overrides can record.
    mutable QMutex m_mutex;
    mutable QList<Read> m_reads;
};

// Owns and deletes both the response and the texture factory; a null image comes back when
// finished does not arrive within hangBoundMs or no factory is given.
QImage requestImage(QQuickAsyncImageProvider &provider, const QString &id, int size)
{
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(size, size)));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    if (!finished.wait(hangBoundMs))
        return {};
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    return texture ? texture->image() : QImage();
}

QImage requestFileIcon(QQuickAsyncImageProvider &provider, const QString &path, int size)
{
    // The whole path is percent-encoded as the id, slashes included, so "/tmp" becomes "%2Ftmp".
    return requestImage(provider, QString::fromLatin1(QUrl::toPercentEncoding(path)), size);
}

// A field of /proc/self/status in bytes ("VmRSS": resident now, "VmHWM": the most resident
// since resetPeakMemory()); -1 when it cannot be read.
qint64 memoryStatus(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For "VmRSS:\t  12345 kB" the text after the colon trims to "12345 kB", and its first
        // word times 1024 gives 12641280 bytes.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs resets the peak resident size; false when the file cannot be
    // opened or written.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

QImage adwaita(const char *icon, int size)
{
    return IconTheme::adwaita().image(QString::fromLatin1(icon), size);
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    // Fails on a duplicate symbol in the table, then on any view symbol it lacks; the count check
    // stops viewSymbols itself from losing entries unnoticed.
    void tableCoversEveryViewSymbol()
    {
        QSet<QString> symbols;
        for (const SymbolTable::Entry &entry : SymbolTable::entries()) {
            QVERIFY2(!symbols.contains(entry.symbol), entry.symbol);
            symbols.insert(entry.symbol);
        }
        for (const QString &symbol : viewSymbols)
            QVERIFY2(symbols.contains(symbol), qPrintable(symbol));
        QCOMPARE(viewSymbols.size(), 34);
    }

    void qmlSymbolsHaveEntries()
    {
        // Views name a symbol as `symbol: "<name>"`, possibly inside a conditional, or as
        // `Symbols.symbol("<name>", ...)` for a control's icon.
        const QRegularExpression literal(QStringLiteral("\"([^\"]*)\""));
        QStringList missing;
        // Every .qml file below KORVANE_QML_DIR, in subfolders too.
        QDirIterator files(QStringLiteral(KORVANE_QML_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
            int lineNumber = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++lineNumber;
                // Only lines naming a symbol are scanned, but every quoted string on them is
                // looked up, so both branches of a conditional are covered.
                if (!line.contains(QLatin1String("symbol:")) && !line.contains(QLatin1String("Symbols.symbol(")))
                    continue;
                for (const QRegularExpressionMatch &match : literal.globalMatch(line)) {
                    // Each unknown name is listed as file:line "name", so one run reports all of
                    // them.
                    if (!SymbolTable::themeIconName(match.captured(1)))
                        missing.append(QStringLiteral("%1:%2 \"%3\"").arg(file.fileName()).arg(lineNumber).arg(match.captured(1)));
                }
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    void everySymbolDrawsInOneColour_data()
    {
        QTest::addColumn<QString>("symbol");
        // One row per table entry, named by its symbol.
        for (const SymbolTable::Entry &entry : SymbolTable::entries())
            QTest::newRow(entry.symbol) << QString::fromLatin1(entry.symbol);
    }

    void everySymbolDrawsInOneColour()
    {
        QFETCH(QString, symbol);
        const std::optional<QString> file = SymbolTable::iconFile(symbol);
        QVERIFY(file);
        QVERIFY2(file->endsWith(QLatin1String("-symbolic.svg")), qPrintable(*file));
        for (const SymbolTable::Entry &entry : SymbolTable::entries()) {
            // An entry that names a badge icon must also resolve to a badge file.
            if (symbol == QLatin1String(entry.symbol) && entry.badgeIcon)
                QVERIFY2(SymbolTable::badgeFile(symbol), entry.badgeIcon);
        }

        SymbolImageProvider provider;
        // At 16 and 68 px the image must have exactly the requested size, report it through size,
        // and be drawn only in the query's colour.
        for (const int side : {16, 68}) {
            QSize size;
            const QImage image = provider.requestImage(symbol + "?color=#1e90ff", &size, QSize(side, side));
            QCOMPARE(image.size(), QSize(side, side));
            QCOMPARE(size, image.size());
            QVERIFY(isDrawnIn(image, QColor(0x1e, 0x90, 0xff)));
        }
    }

    void symbolOptions()
    {
        SymbolImageProvider provider;
        QSize size;
        // "#80ff0000" carries alpha 0x80 before the red, so no pixel may be more opaque than 0x80.
        const QImage translucent = provider.requestImage("house.fill?color=#80ff0000", &size, QSize(32, 32));
        QVERIFY(largestAlpha(translucent) > 0);
        QVERIFY(largestAlpha(translucent) <= 0x80);

        // %23 is the percent-encoded '#'; an empty requested size gives 16×16.
        QCOMPARE(provider.requestImage("house.fill?color=%23ff0000", &size, QSize()).size(), QSize(16, 16));
        // Without a colour query the image matches the icon file read as it is.
        const QImage themeColour = provider.requestImage("house.fill", &size, QSize(24, 24));
        QVERIFY(sameImage(themeColour, readIconImage(*SymbolTable::iconFile("house.fill"), 24)));

        // Each bad request gives a null image and a warning; ignoreMessage fails the test if the
        // matching warning is not emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no icon for the symbol .*no.such.symbol"));
        QVERIFY(provider.requestImage("no.such.symbol?color=#ff0000", &size, QSize(16, 16)).isNull());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unreadable colour"));
        QVERIFY(provider.requestImage("house.fill?color=notacolour", &size, QSize(16, 16)).isNull());
    }

    void symbolSourcesFromQml()
    {
        QQmlEngine engine;
        // The engine takes ownership of the provider.
        engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
        QQmlComponent component(&engine);
        // The tinted source is built from a colour property, so the id carries the text QML makes
        // of that colour.
        component.setData("import QtQuick\n"
                          "Item {\n"
                          "  property color tint: \"#80ff0000\"\n"
                          "  property Image opaque: Image { source: \"image://symbol/gearshape?color=#ff0000\";"
                          "                                 sourceSize: Qt.size(24, 24) }\n"
                          "  property Image tinted: Image { source: \"image://symbol/trash?color=\" + tint;"
                          "                                 sourceSize: Qt.size(24, 24) }\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        for (const char *name : {"opaque", "tinted"}) {
            const QObject *image = root->property(name).value<QObject *>();
            QCOMPARE(image->property("status").toInt(), 1);   // Image.Ready
            // The implicit width follows the requested source size.
            QCOMPARE(image->property("implicitWidth").toReal(), 24.0);
        }
    }

    void icnsMemberChoice_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QColor>("colour");   // of the member drawn
        // Members are 16 red, 128 green and 512 blue. 42 falls between 16 and 128 and takes 128;
        // 200 is above 128 and takes 512. 1024 is above all and takes 512, scaled.
        QTest::newRow("exact small") << 16 << QColor(Qt::red);
        QTest::newRow("between: the larger") << 42 << QColor(Qt::green);
        QTest::newRow("exact") << 128 << QColor(Qt::green);
        QTest::newRow("above the middle one") << 200 << QColor(Qt::blue);
        QTest::newRow("above all: the largest") << 1024 << QColor(Qt::blue);
    }

    void icnsMemberChoice()
    {
        QFETCH(int, size);
        QFETCH(QColor, colour);
        // Members out of size order.
        const QByteArray icns = IcnsFile::file({IcnsFile::member(solidImage(128, Qt::green)),
                                                IcnsFile::member(solidImage(512, Qt::blue)),
                                                IcnsFile::member(solidImage(16, Qt::red))});
        // Scaling a solid member keeps its colour, so the expected image is simply a solid one of
        // the requested size.
        QVERIFY(sameImage(readIcnsImage(icns, size), solidImage(size, colour)));
    }

    void icnsMemberThatDoesNotDecode()
    {
        // A 512 px member Qt cannot decode (as JPEG 2000 ones are): the best one that decodes.
        QByteArray broken = IcnsFile::member(solidImage(512, Qt::blue));
        // Overwriting the eight bytes from offset 8 stops the 512 member from decoding; 300 would
        // otherwise pick it, so green shows the fallback to the best member that decodes.
        broken.replace(8, 8, "notapng!");
        const QByteArray icns = IcnsFile::file({IcnsFile::member(solidImage(128, Qt::green)), broken});
        QVERIFY(sameImage(readIcnsImage(icns, 300), solidImage(300, Qt::green)));
    }

    void fileIcons()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const QByteArray icns = icnsOf(solidImage(128, fixtureIconColour));
        tree.file("Outside.icns", icns);
        const QString withIcon = BundleBuilder(tree, "With Icon.app")
                                     .value("CFBundleIconFile", "Fixture").resource("Fixture.icns", icns).build();
        const QString outside = BundleBuilder(tree, "Outside.app")
                                    .value("CFBundleIconFile", "../../../Outside").build();
        const QString corrupt = BundleBuilder(tree, "Corrupt.app")
                                    .value("CFBundleIconFile", "Broken.icns")
                                    .resource("Broken.icns", icns.left(icns.size() / 2)).build();
        const QString refused = BundleBuilder(tree, "Refused.app")
                                    .value("CFBundleIconFile", "Fixture").resource("Fixture.icns", icns).build();

        auto fileManager = std::make_shared<FailingFileManager>();
        // Reads of this one path are refused, so an icon that exists and decodes still falls back.
        fileManager->refusedReads = {refused + "/Contents/Resources/Fixture.icns"};
        FileIconImageProvider provider(fileManager);

        // 42 is no member size, so the 128 member is scaled.
        const QImage bundleIcon = requestFileIcon(provider, withIcon, 42);
        QCOMPARE(bundleIcon.size(), QSize(42, 42));
        QVERIFY(sameImage(bundleIcon, solidImage(42, fixtureIconColour)));

        const QImage application = adwaita("application-x-executable", 42);
        QVERIFY(!application.isNull());
        QVERIFY(sameImage(requestFileIcon(provider, outside, 42), application));
        QVERIFY(sameImage(requestFileIcon(provider, corrupt, 42), application));
        QVERIFY(sameImage(requestFileIcon(provider, refused, 42), application));

        const QImage generic = adwaita("text-x-generic", 42);
        // A folder gets the folder icon, while a plain file and a path that does not exist both
        // get text-x-generic.
        QVERIFY(sameImage(requestFileIcon(provider, tree.folder("Documents"), 42), adwaita("folder", 42)));
        QVERIFY(sameImage(requestFileIcon(provider, tree.file("notes.txt", "Some notes.\n"), 42), generic));
        QVERIFY(sameImage(requestFileIcon(provider, tree.path("missing.txt"), 42), generic));
        // Keeps the fallback checks meaningful: the two theme icons must differ.
        QVERIFY(!sameImage(generic, application));
    }

    void iconFilesThatAreNotReadWhole()
    {
        // Icons that never end, block their reader or fill the memory: each request ends at
        // once with the generic icon, and nothing of them is held.
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const QString icon = QStringLiteral("Contents/Resources/AppIcon.icns");
        // Every bundle names AppIcon; the icon file itself is placed afterwards as a link, fifo or
        // large file.
        const auto bundle = [&tree](const QString &name) {
            return BundleBuilder(tree, name).value("CFBundleIconFile", "AppIcon").build();
        };
        const QStringList bundles = {bundle("Zero.app"), bundle("Random.app"), bundle("Fifo.app"),
                                     bundle("Sparse.app"), bundle("JustTooLarge.app")};
        // /dev/zero and /dev/urandom never end, the fifo has no writer, Sparse holds 2 GiB of
        // holes and JustTooLarge is one byte over maximumIcnsFileSize.
        tree.link("Zero.app/" + icon, "/dev/zero");
        tree.link("Random.app/" + icon, "/dev/urandom");
        tree.folder("Fifo.app/Contents/Resources");
        QCOMPARE(::mkfifo(QFile::encodeName(tree.path("Fifo.app/" + icon)).constData(), 0644), 0);
        QFile sparse(tree.file("Sparse.app/" + icon));
        QVERIFY(sparse.resize(qint64(2) << 30));
        QFile justTooLarge(tree.file("JustTooLarge.app/" + icon));
        QVERIFY(justTooLarge.resize(maximumIcnsFileSize + 1));

        // With the peak reset, VmHWM afterwards covers only these requests.
        QVERIFY(resetPeakMemory());
        const qint64 residentBefore = memoryStatus("VmRSS");
        QVERIFY(residentBefore > 0);
        FileIconImageProvider provider(FileManager::defaultManager());
        std::vector<std::unique_ptr<QQuickImageResponse>> responses;
        std::vector<std::unique_ptr<QSignalSpy>> finished;
        // All five requests are started before any is awaited.
        for (const QString &path : bundles) {
            responses.emplace_back(provider.requestImageResponse(QString::fromLatin1(QUrl::toPercentEncoding(path)), QSize(42, 42)));
            finished.push_back(std::make_unique<QSignalSpy>(responses.back().get(), &QQuickImageResponse::finished));
        }
        const QImage application = adwaita("application-x-executable", 42);
        for (size_t i = 0; i < responses.size(); ++i) {
            // A count of 1 covers a response that finished before wait was called.
            QVERIFY2(finished[i]->count() == 1 || finished[i]->wait(hangBoundMs), qPrintable(bundles[i]));
            std::unique_ptr<QQuickTextureFactory> texture(responses[i]->textureFactory());
            QVERIFY2(texture && sameImage(texture->image(), application), qPrintable(bundles[i]));
        }
        // None of them is read into memory.
        const qint64 growth = memoryStatus("VmHWM") - residentBefore;
        // 64 << 20 is 64 MiB, far below the 2 GiB a whole read of the sparse file would take.
        QVERIFY2(growth < 64 << 20, qPrintable(QString::number(growth >> 20) + " MiB more"));

        // The drop zone's icon falls back to the window icon alike.
        const QImage windowIcon = solidImage(64, Qt::blue);
        // appIconImage meets the same files and must give the window icon unchanged.
        for (const QString &path : bundles)
            QVERIFY2(sameImage(appIconImage(Bundle(path), windowIcon, 64), windowIcon), qPrintable(path));
    }

    void fileIconsAreMadeOffTheGuiThreadAndCached()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const QString bundle = BundleBuilder(tree, "Foo.app")
                                   .value("CFBundleIconFile", "Foo")
                                   .resource("Foo.icns", icnsOf(solidImage(64, fixtureIconColour))).build();
        auto fileManager = std::make_shared<RecordingReadsFileManager>();
        FileIconImageProvider provider(fileManager);

        // The first request reads the bundle, and each recorded read must come from a thread other
        // than the test's.
        QVERIFY(sameImage(requestFileIcon(provider, bundle, 32), solidImage(32, fixtureIconColour)));
        const QList<RecordingReadsFileManager::Read> reads = fileManager->reads();
        QVERIFY(!reads.isEmpty());
        for (const RecordingReadsFileManager::Read &read : reads)
            QVERIFY(read.thread != QThread::currentThread());

        // The same path and size come from a cache with no new reads, while size 16 reads again,
        // so cached images are kept per size.
        QVERIFY(sameImage(requestFileIcon(provider, bundle, 32), solidImage(32, fixtureIconColour)));
        QCOMPARE(fileManager->reads().size(), reads.size());
        requestFileIcon(provider, bundle, 16);
        QVERIFY(fileManager->reads().size() > reads.size());
    }

    void fileIconSourcesFromQml()
    {
        // The path reaches the provider whole, whatever it holds.
        QTemporaryDir dir;
        // The name holds a space, '#', '%' and '?', each of which a URL would otherwise split or
        // decode.
        const QString path = TreeBuilder(dir.path()).folder("A #1 at 100% ?.app");
        auto fileManager = std::make_shared<RecordingReadsFileManager>();
        QQmlEngine engine;
        engine.addImageProvider(QStringLiteral("fileicon"), new FileIconImageProvider(fileManager));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Image { property string path; sourceSize: Qt.size(42, 42);"
                          "        source: path ? \"image://fileicon/\" + encodeURIComponent(path) : \"\" }\n",
                          QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        image->setProperty("path", path);
        QTRY_COMPARE(image->property("status").toInt(), 1);   // Image.Ready
        QCOMPARE(image->property("implicitWidth").toReal(), 42.0);
        QVERIFY(!fileManager->reads().isEmpty());
        // The first read must name the folder exactly, showing encodeURIComponent and the
        // provider's decoding agree.
        QCOMPARE(fileManager->reads().first().path, path);
    }

    void abandonedFileIconRequest()
    {
        // The engine deletes the response of a request it no longer needs, maybe mid-job.
        auto provider = std::make_unique<FileIconImageProvider>();
        // "%2Ftmp" is "/tmp" percent-encoded; the response is deleted at once and then the
        // provider is destroyed, with nothing left waiting on either.
        delete provider->requestImageResponse(QStringLiteral("%2Ftmp"), QSize(42, 42));
        provider.reset();
    }

    void appIcon()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const QImage windowIcon = solidImage(256, Qt::blue);

        // KORVANE_MAIN_BUNDLE has a built icon, so the result is visible and differs from the
        // window icon.
        const QImage built = appIconImage(Bundle(KORVANE_MAIN_BUNDLE), windowIcon, 118);
        QCOMPARE(built.size(), QSize(118, 118));
        QVERIFY(largestAlpha(built) > 0);
        QVERIFY(!sameImage(built, solidImage(118, Qt::blue)));

        const Bundle withoutIcon(BundleBuilder(tree, "Plain.app").build());
        // Without an icon file the 256 px window icon is scaled to 118; with no window icon the
        // result is a fully transparent 118 px image.
        QVERIFY(sameImage(appIconImage(withoutIcon, windowIcon, 118), solidImage(118, Qt::blue)));
        const QImage empty = appIconImage(withoutIcon, QImage(), 118);
        QCOMPARE(empty.size(), QSize(118, 118));
        QCOMPARE(largestAlpha(empty), 0);

        // The test program's main bundle has no AppIcon.icns: the window icon is drawn.
        AppIconImageProvider provider(QIcon(QPixmap::fromImage(windowIcon)));
        // The id "main" requests the application's own icon.
        QVERIFY(sameImage(requestImage(provider, QStringLiteral("main"), 118), solidImage(118, Qt::blue)));
    }

    void builtAppIconDecodesAtEverySize()
    {
        QImageReader reader(QStringLiteral(KORVANE_MAIN_BUNDLE "/Contents/Resources/AppIcon.icns"));
        QList<int> sides;
        // Every member must decode and be square, and the sides must be exactly 16 to 1024 in
        // doubling steps, in this order.
        for (int index = 0; index < reader.imageCount(); ++index) {
            QVERIFY(reader.jumpToImage(index));
            const QImage member = reader.read();
            QVERIFY2(!member.isNull(), qPrintable(reader.subType() + ": " + reader.errorString()));
            QCOMPARE(member.width(), member.height());
            sides.append(member.width());
        }
        QCOMPARE(sides, (QList<int>{16, 32, 64, 128, 256, 512, 1024}));
    }
};

KORVANE_TEST_MAIN_WITH_APPLICATION(QGuiApplication, IconsTest)
#include "tst_icons.moc"
