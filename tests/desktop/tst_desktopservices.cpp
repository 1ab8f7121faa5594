/*
 * Tests desktop services across several paths: DesktopFileRevealer's static helpers that turn URLs
 * into encoded item URIs and distinct parent folders, its fallback of opening parent folders when
 * no file manager answers, and its D-Bus call of ShowItems on a fake file manager exported on a
 * private bus. It also tests DesktopUrlOpener's handling of invalid URLs and KorvaneTheme's
 * drop-target colour. Around every test, init and cleanup register UrlReceiver as the handler for
 * the file scheme, so each folder that would open in a viewer lands in m_files.received instead.
 * initTestCase strips the session-bus environment first, which the no-bus test relies on.
 */
#include "KorvaneTestMain.h"
#include "PrivateBus.h"
#include "platform/DesktopFileRevealer.h"
#include "platform/DesktopUrlOpener.h"
#include "presentation/KorvaneTheme.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

// Registered so QTest data columns and QFETCH can carry these enum types; addColumn needs a
// metatype for each column type it is given.
Q_DECLARE_METATYPE(ColorScheme)
Q_DECLARE_METATYPE(QPalette::ColorRole)

namespace {

// Well-known name and object path the fake file manager is published under, where the revealer is
// expected to reach it.
const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// Builds URLs from text without any checking, so rows can feed relative, empty or foreign-scheme
// URLs exactly as written.
QList<QUrl> urls(const QStringList &texts)
{
    QList<QUrl> list;
    for (const QString &text : texts)
        list.append(QUrl(text));
    return list;
}

// Renders URLs fully encoded so comparisons check the percent-escapes themselves; e.g. a space
// comes out as %20.
QStringList texts(const QList<QUrl> &list)
{
    QStringList result;
    for (const QUrl &url : list)
        result.append(url.toString(QUrl::FullyEncoded));
    return result;
}

} // namespace

// Receives the URLs that QDesktopServices hands to the schemes it is registered for.
class UrlReceiver : public QObject {
    Q_OBJECT

public:
    // URLs in arrival order; init clears the fixture's list before each test.
    QList<QUrl> received;

public slots:
    // Named by string in setUrlHandler, so it must stay a slot taking one QUrl.
    void openUrl(const QUrl &url) { received.append(url); }
};

// The file manager's object as the tests offer it on their private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per ShowItems call, in call order, matched index by index with startupIds.
    QList<QStringList> shownItems;
    QStringList startupIds;

public slots:
    // The slot's name and argument types form the D-Bus method that ExportAllSlots publishes, so
    // renaming it or changing its parameters changes what callers find on the bus.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shownItems.append(uris);
        startupIds.append(startupId);
    }
};

// Runs under a QGuiApplication, which the palette test needs to read and set the application
// palette.
class DesktopServicesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void itemUrisEncodeLocalFilesOnly_data();
    void itemUrisEncodeLocalFilesOnly();
    void parentFoldersAreDistinctInFirstOrder_data();
    void parentFoldersAreDistinctInFirstOrder();

    void withoutSessionBusTheParentFoldersOpen();
    void nothingLocalRevealsNothing();
    void fileManagerOnThePrivateBusShowsTheItems();
    void privateBusWithoutFileManagerOpensTheParentFolders();

    void urlOpenerHandsOverValidUrls();

    void dropTargetBackground_data();
    void dropTargetBackground();

private:
    // Takes every file URL QDesktopServices would open, so no real folder window appears during
    // the run.
    UrlReceiver m_files;
};

void DesktopServicesTest::initTestCase()
{
    // No session bus for this process: no address, no runtime folder with a bus socket,
    // and no display to autolaunch one for.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_STARTER_ADDRESS");
    qunsetenv("DBUS_STARTER_BUS_TYPE");
    qunsetenv("DISPLAY");
    // These changes happen once, before any test touches the session bus, and no test restores
    // them.
    qputenv("XDG_RUNTIME_DIR", qgetenv("HOME"));
}

void DesktopServicesTest::init()
{
    m_files.received.clear();
    // Re-registered for each test and removed in cleanup, so the handler never outlives its test;
    // the receiver is passed by pointer, hence a member rather than a local.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_files, "openUrl");
}

void DesktopServicesTest::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void DesktopServicesTest::itemUrisEncodeLocalFilesOnly_data()
{
    QTest::addColumn<QList<QUrl>>("input");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("plain paths keep their order")
        << QList<QUrl>{QUrl::fromLocalFile("/Users/me/b"), QUrl::fromLocalFile("/Users/me/a")}
        << QStringList{"file:///Users/me/b", "file:///Users/me/a"};
    // Characters a file manager could read as query or fragment must be escaped; e.g. '#' becomes
    // %23, '?' becomes %3F and '%' becomes %25, while the accented letter becomes its UTF-8 bytes
    // percent-encoded.
    QTest::newRow("spaces, percent, hash, question mark and accents are encoded")
        << QList<QUrl>{QUrl::fromLocalFile("/Users/me/Library/Application Support/Caf\u00e9 #1?%.plist")}
        << QStringList{"file:///Users/me/Library/Application%20Support/Caf%C3%A9%20%231%3F%25.plist"};
    QTest::newRow("a folder keeps its trailing slash")
        << QList<QUrl>{QUrl::fromLocalFile("/Users/me/Library/Caches/")}
        << QStringList{"file:///Users/me/Library/Caches/"};
    // Only absolute file URLs survive: a file URL with a relative path and an empty URL are
    // dropped just as other schemes are.
    QTest::newRow("other schemes, relative and empty URLs are dropped")
        << urls({"https://example.com/a", "x-apple.systempreferences:com.apple.preference.security",
                 "file:relative/path", "", "file:///Users/me/kept"})
        << QStringList{"file:///Users/me/kept"};
    // Empty input must give an empty list.
    QTest::newRow("nothing") << QList<QUrl>{} << QStringList{};
}

void DesktopServicesTest::itemUrisEncodeLocalFilesOnly()
{
    QFETCH(QList<QUrl>, input);
    QFETCH(QStringList, expected);
    QCOMPARE(DesktopFileRevealer::itemUris(input), expected);
}

void DesktopServicesTest::parentFoldersAreDistinctInFirstOrder_data()
{
    QTest::addColumn<QList<QUrl>>("input");
    QTest::addColumn<QStringList>("expected");

    // Order follows first appearance, not sorting: the Caches folder is seen first, so it leads
    // even though Preferences is also present and the later Caches sibling adds nothing.
    QTest::newRow("siblings share one folder, first appearance wins")
        << urls({"file:///Users/me/Library/Caches/b", "file:///Users/me/Library/Preferences/p.plist",
                 "file:///Users/me/Library/Caches/a"})
        << QStringList{"file:///Users/me/Library/Caches", "file:///Users/me/Library/Preferences"};
    // A trailing slash does not make the entry its own folder: .../com.foo/ yields .../Caches, the
    // same as its sibling x, so one entry remains.
    QTest::newRow("a folder with a trailing slash opens its parent")
        << urls({"file:///Users/me/Library/Caches/com.foo/", "file:///Users/me/Library/Caches/x"})
        << QStringList{"file:///Users/me/Library/Caches"};
    // The two spellings must count as one folder, and the single entry is spelled as the first
    // input.
    QTest::newRow("precomposed and decomposed accents are one folder")
        << QList<QUrl>{QUrl::fromLocalFile("/Users/me/Caf\u00e9/a"), QUrl::fromLocalFile("/Users/me/Cafe\u0301/b")}
        << QStringList{"file:///Users/me/Caf%C3%A9"};
    // Both the root itself and a top-level item map to the root, giving one entry.
    QTest::newRow("the root is its own parent")
        << urls({"file:///", "file:///Applications"}) << QStringList{"file:///"};
    QTest::newRow("non-file URLs have no folder")
        << urls({"https://example.com/a/b", "file:///Applications/Foo.app"})
        << QStringList{"file:///Applications"};
}

void DesktopServicesTest::parentFoldersAreDistinctInFirstOrder()
{
    QFETCH(QList<QUrl>, input);
    QFETCH(QStringList, expected);
    QCOMPARE(texts(DesktopFileRevealer::distinctParentFolders(input)), expected);
}

void DesktopServicesTest::withoutSessionBusTheParentFoldersOpen()
{
    // Holds only because initTestCase removed every route to a session bus.
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    // Constructed without a connection; the test expects the parent folders to reach the
    // file-scheme handler instead of a file manager call.
    DesktopFileRevealer revealer;
    revealer.revealInFileViewer(urls({"file:///Users/me/Library/Caches/a", "https://example.com/x",
                                      "file:///Users/me/Library/Logs/b", "file:///Users/me/Library/Caches/c"}));
    // QTRY_COMPARE spins the event loop, so the opening may happen after the call returns; the
    // https URL is dropped and the two Caches files collapse into one folder.
    QTRY_COMPARE(texts(m_files.received),
                 (QStringList{"file:///Users/me/Library/Caches", "file:///Users/me/Library/Logs"}));
}

void DesktopServicesTest::nothingLocalRevealsNothing()
{
    DesktopFileRevealer revealer;
    revealer.revealInFileViewer(urls({"https://example.com/a", "file:relative"}));
    revealer.revealInFileViewer({});
    // Drains pending events so any queued opening would have arrived before the emptiness check.
    QCoreApplication::processEvents();
    QVERIFY(m_files.received.isEmpty());
}

void DesktopServicesTest::fileManagerOnThePrivateBusShowsTheItems()
{
    // A separate bus keeps the test apart from any session bus; start returns an empty address and
    // fills failure when it cannot run one.
    PrivateBus bus;
    QString failure;
    const QString address = bus.start(&failure);
    QVERIFY2(!address.isEmpty(), qPrintable(failure));

    // Two connections, one exporting the fake file manager and one the revealer calls through, so
    // the call travels over the bus between distinct clients.
    BusConnection service(address, QStringLiteral("file-manager"));
    BusConnection client(address, QStringLiteral("revealer"));
    FakeFileManager fileManager;
    QVERIFY(service->registerObject(fileManagerPath, &fileManager, QDBusConnection::ExportAllSlots));
    QVERIFY(service->registerService(fileManagerName));
    {
        // Scoped so the revealer is destroyed only after the check that its pending-call watchers
        // are gone.
        DesktopFileRevealer revealer(*client);
        revealer.revealInFileViewer({QUrl::fromLocalFile("/Users/me/Library/Application Support/Foo"),
                                     QUrl("https://example.com/x"),
                                     QUrl::fromLocalFile("/Users/me/Library/Caches/com.foo.Foo")});
        // One ShowItems call carries all local items together, with the https URL left out.
        QTRY_COMPARE(fileManager.shownItems.size(), 1);
        QCOMPARE(fileManager.shownItems.first(),
                 (QStringList{"file:///Users/me/Library/Application%20Support/Foo",
                              "file:///Users/me/Library/Caches/com.foo.Foo"}));
        // A single empty startup id is sent with that call.
        QCOMPARE(fileManager.startupIds, QStringList{QString()});
        // Every answer has been handled once the revealer's watchers are gone.
        QTRY_VERIFY(revealer.findChildren<QDBusPendingCallWatcher *>().isEmpty());
    }
    // A successful ShowItems must not also trigger the folder fallback.
    QVERIFY(m_files.received.isEmpty());
}

void DesktopServicesTest::privateBusWithoutFileManagerOpensTheParentFolders()
{
    PrivateBus bus;
    QString failure;
    const QString address = bus.start(&failure);
    QVERIFY2(!address.isEmpty(), qPrintable(failure));
    // Nothing owns the file manager name on this bus, so the call is expected to come back as an
    // error.
    BusConnection client(address, QStringLiteral("revealer"));
    {
        DesktopFileRevealer revealer(*client);
        revealer.revealInFileViewer(urls({"file:///Applications/Foo.app", "file:///Users/me/.Trash/x"}));
        QVERIFY(m_files.received.isEmpty()); // the folders open only on the error answer
        // Once the error arrives, each item's own parent folder opens.
        QTRY_COMPARE(texts(m_files.received), (QStringList{"file:///Applications", "file:///Users/me/.Trash"}));
    }
}

void DesktopServicesTest::urlOpenerHandsOverValidUrls()
{
    const QString scheme = QStringLiteral("x-apple.systempreferences");
    UrlReceiver settings;
    QDesktopServices::setUrlHandler(scheme, &settings, "openUrl");
    const QUrl fullDiskAccess(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
    // The unclosed bracket in the host makes the URL invalid, which the next line confirms before
    // relying on it.
    const QUrl invalid(QStringLiteral("x-apple.systempreferences://[not a host"));
    QVERIFY(!invalid.isValid());

    DesktopUrlOpener opener;
    // Neither the invalid nor the empty URL may reach the handler; only the third call is expected
    // to be handed over.
    opener.openURL(invalid);
    opener.openURL(QUrl());
    opener.openURL(fullDiskAccess);
    // Unset before comparing, since a failing QCOMPARE returns early and the local receiver would
    // then be destroyed while still registered.
    QDesktopServices::unsetUrlHandler(scheme);

    QCOMPARE(settings.received, QList<QUrl>{fullDiskAccess});
    // Compares text as well, so the query must pass through unchanged and not just compare equal
    // as a URL.
    QCOMPARE(settings.received.first().toString(), fullDiskAccess.toString());
}

// Each row gives the palette role whose RGB the colour must copy and the alpha it must carry; e.g.
// targeted in dark uses Highlight at 0.18, while not targeted in light is Base at 0, fully
// transparent.
void DesktopServicesTest::dropTargetBackground_data()
{
    QTest::addColumn<bool>("isTargeted");
    QTest::addColumn<ColorScheme>("colorScheme");
    QTest::addColumn<QPalette::ColorRole>("role");
    QTest::addColumn<double>("opacity");

    QTest::newRow("targeted, dark") << true << ColorScheme::dark << QPalette::Highlight << 0.18;
    QTest::newRow("targeted, light") << true << ColorScheme::light << QPalette::Highlight << 0.08;
    QTest::newRow("not targeted, dark") << false << ColorScheme::dark << QPalette::Base << 0.22;
    QTest::newRow("not targeted, light") << false << ColorScheme::light << QPalette::Base << 0.0;
}

void DesktopServicesTest::dropTargetBackground()
{
    QFETCH(bool, isTargeted);
    QFETCH(ColorScheme, colorScheme);
    QFETCH(QPalette::ColorRole, role);
    QFETCH(double, opacity);

    const QPalette original = QGuiApplication::palette();
    QPalette palette = original;
    // Distinct colours make it visible which role the result was taken from.
    palette.setColor(QPalette::Highlight, QColor(10, 120, 230));
    palette.setColor(QPalette::Base, QColor(250, 240, 220));
    QGuiApplication::setPalette(palette);
    const QColor color = KorvaneTheme::dropTargetBackground(isTargeted, colorScheme);
    // Restored before the checks, so a failing row cannot leave the altered palette for later
    // rows.
    QGuiApplication::setPalette(original);

    // Only RGB is compared here; alpha is checked on its own below.
    QCOMPARE(color.rgb(), palette.color(role).rgb());
    // Alpha is checked within 0.005 rather than exactly, because the colour stores it in an
    // integer channel and alphaF reads it back as a fraction.
    QVERIFY2(qAbs(color.alphaF() - opacity) < 0.005, qPrintable(QString::number(color.alphaF())));
}

KORVANE_TEST_MAIN_WITH_APPLICATION(QGuiApplication, DesktopServicesTest)

#include "tst_desktopservices.moc"
