/*
 * Tests how the desktop's colour-scheme preference is read from the settings portal and how the
 * window follows it. A fake portal object runs on its own thread and is offered on a private bus
 * under the portal's name. Each test builds a separate client connection and a DesktopAppearance
 * over it, then checks what preferredColorScheme returns or which change signals arrive. cleanup
 * withdraws and deletes the portal after every test, and the portal thread runs from initTestCase
 * to cleanupTestCase. The last test loads the real window in the application's current palette and
 * checks that its stock controls turn dark, then light again, with the desktop.
 */
#include "KorvaneTestMain.h"
#include "PrivateBus.h"
#include "ViewHarness.h"
#include "platform/DesktopAppearance.h"
#include "views/ViewEngine.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSemaphore>
#include <QThread>

#include <memory>

// Needed so the data table can hold an optional scheme in a column and QFETCH can read it back.
Q_DECLARE_METATYPE(std::optional<ColorScheme>)

namespace {

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The lightness of a colour role of a control's palette, in its current colour group.
int controlLightness(QQuickItem *control, const char *role)
{
    // A Qt Quick control exposes its palette as an object whose properties are the colour roles; a
    // control without one gives -1.
    auto *palette = control->property("palette").value<QObject *>();
    return palette ? palette->property(role).value<QColor>().lightness() : -1;
}

} // namespace

// The settings portal as the tests offer it on their private bus, answering from its own
// thread: the appearance reads it with a blocking call from the test's thread.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The answer to the color-scheme key; it is set before the object moves to the portal thread.
    QVariant colorScheme;

public slots:
    // As the portal answers: the value in a variant, in a variant.
    QDBusVariant Read(const QString &settingNamespace, const QString &key)
    {
        // Any other namespace or key gets an empty text in the same double wrapping.
        if (settingNamespace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

class ColorSchemeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void portalPreference_data();
    void portalPreference();
    void withoutPortalThereIsNoPreference();
    void silentPortalIsNoPreference();
    void settingChangesAreFollowed();
    void darkDesktopStartsTheWindowDark();

private:
    // Offers the fake portal on the private bus.
    void offerPortal(const QVariant &colorScheme);
    void emitSettingChanged(const QString &key, const QVariant &value);

    PrivateBus m_bus;
    QString m_address;
    std::unique_ptr<BusConnection> m_portalConnection;
    QThread m_portalThread;
    FakePortal *m_portal = nullptr;
};

void ColorSchemeTest::initTestCase()
{
    QString failure;
    // On failure start returns an empty address and puts the reason in `failure`.
    m_address = m_bus.start(&failure);
    QVERIFY2(!m_address.isEmpty(), qPrintable(failure));
    // The portal thread serves Read calls while the test's thread is blocked waiting for their
    // answers.
    m_portalThread.start();
}

void ColorSchemeTest::cleanup()
{
    // Only tests that offered a portal have one; the bus name and path are withdrawn before the
    // object goes, so the next offerPortal can claim them again.
    if (m_portal) {
        (*m_portalConnection)->unregisterObject(portalPath);
        (*m_portalConnection)->unregisterService(portalName);
        // deleteLater rather than delete, because the object lives in the portal thread and must
        // be destroyed there.
        m_portal->deleteLater();
        m_portal = nullptr;
    }
    // Dropping the connection after each test means every offerPortal starts on a fresh
    // connection.
    m_portalConnection.reset();
}

void ColorSchemeTest::cleanupTestCase()
{
    // Stopping and joining the thread lets any pending deleteLater run before the test object is
    // destroyed.
    m_portalThread.quit();
    m_portalThread.wait();
}

void ColorSchemeTest::offerPortal(const QVariant &colorScheme)
{
    // The portal owns the well-known name on its own connection, apart from the client connection
    // the appearance reads through.
    m_portalConnection = std::make_unique<BusConnection>(m_address, QStringLiteral("portal"));
    QVERIFY((*m_portalConnection)->isConnected());
    m_portal = new FakePortal;
    m_portal->colorScheme = colorScheme;
    // Qt D-Bus delivers calls in the receiving object's thread, so the move must happen before the
    // object is exported.
    m_portal->moveToThread(&m_portalThread);
    // ExportAllSlots exposes Read as a method of the settings interface.
    QVERIFY((*m_portalConnection)->registerObject(portalPath, m_portal, QDBusConnection::ExportAllSlots));
    QVERIFY((*m_portalConnection)->registerService(portalName));
}

void ColorSchemeTest::emitSettingChanged(const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
    // The arguments follow the portal's SettingChanged signature: namespace, key, and the value
    // wrapped in a variant.
    signal << QStringLiteral("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(value));
    QVERIFY((*m_portalConnection)->send(signal));
}

void ColorSchemeTest::portalPreference_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<ColorScheme>>("expected");
    // The portal sends an unsigned number: 1 is dark, 2 is light.
    QTest::newRow("1 prefers dark") << QVariant(uint(1)) << std::optional(ColorScheme::dark);
    QTest::newRow("2 prefers light") << QVariant(uint(2)) << std::optional(ColorScheme::light);
    QTest::newRow("0 is no preference") << QVariant(uint(0)) << std::optional<ColorScheme>();
    // Any number outside 1 and 2 counts as no preference, like 0.
    QTest::newRow("an unknown number") << QVariant(uint(3)) << std::optional<ColorScheme>();
    // The type is checked as well as the value: the text "1" is not taken as dark.
    QTest::newRow("a text is no number") << QVariant(QStringLiteral("1")) << std::optional<ColorScheme>();
}

void ColorSchemeTest::portalPreference()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<ColorScheme>, expected);
    offerPortal(value);
    // The client uses its own connection, as the application does.
    BusConnection client(m_address, QStringLiteral("client"));
    const DesktopAppearance appearance(*client);
    QCOMPARE(appearance.preferredColorScheme(), expected);
}

void ColorSchemeTest::withoutPortalThereIsNoPreference()
{
    BusConnection client(m_address, QStringLiteral("client"));
    QVERIFY(client->isConnected());
    // With a bus but no portal registered, the answer is no preference.
    QCOMPARE(DesktopAppearance(*client).preferredColorScheme(), std::nullopt);
    // No bus at all.
    BusConnection nowhere(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
    // A bus path that does not exist never connects; the read still yields no preference rather
    // than failing.
    QVERIFY(!nowhere->isConnected());
    QCOMPARE(DesktopAppearance(*nowhere).preferredColorScheme(), std::nullopt);
}

void ColorSchemeTest::silentPortalIsNoPreference()
{
    // A portal that holds the call past the timeout: the start goes on without its answer.
    offerPortal(uint(1));
    // The portal's thread is held until the read has given up.
    auto entered = std::make_shared<QSemaphore>();
    // Shared pointers keep both semaphores alive for as long as the queued lambda may still run on
    // the other thread.
    auto held = std::make_shared<QSemaphore>();
    // Queued to the portal's thread, this blocks it so no Read can be answered until `held` is
    // released.
    QMetaObject::invokeMethod(m_portal, [entered, held] {
        entered->release();
        held->acquire();
    });
    // Waits until the portal thread is really blocked, so the read below is certain to time out.
    entered->acquire();
    BusConnection client(m_address, QStringLiteral("client"));
    QCOMPARE(DesktopAppearance(*client).preferredColorScheme(), std::nullopt);
    // Frees the portal thread so it can answer the stale call and reach cleanup.
    held->release();
}

void ColorSchemeTest::settingChangesAreFollowed()
{
    offerPortal(uint(2));
    BusConnection client(m_address, QStringLiteral("client"));
    DesktopAppearance appearance(*client);
    QList<std::optional<ColorScheme>> changes;
    connect(&appearance, &DesktopAppearance::preferredColorSchemeChanged, this,
            [&changes](std::optional<ColorScheme> scheme) { changes.append(scheme); });

    // The accent-color change is a different key and must emit nothing.
    emitSettingChanged(QStringLiteral("accent-color"), uint(1));
    emitSettingChanged(QStringLiteral("color-scheme"), uint(1));
    // The portal started at 2 (light), so the changes run light to dark, then dark to no
    // preference: exactly two signals.
    emitSettingChanged(QStringLiteral("color-scheme"), uint(0));
    // QTRY because the signals arrive over the bus, after the sends return.
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0), std::optional(ColorScheme::dark));
    QCOMPARE(changes.at(1), std::nullopt);
}

void ColorSchemeTest::darkDesktopStartsTheWindowDark()
{
    offerPortal(uint(1));
    BusConnection client(m_address, QStringLiteral("client"));
    DesktopAppearance appearance(*client);
    // Connected before the window exists, so the application palette already follows the portal's
    // dark answer.
    ViewEngine::followColorScheme(appearance);

    ControllerHarness controller;
    controller.model->startUp();
    // StartPalette::current keeps the palette the appearance set instead of forcing the light one.
    ViewHarness views(controller, ViewHarness::StartPalette::current);
    QVERIFY(views.window());
    // The settings screen holds stock controls, a switch and a button, whose palettes are checked
    // below.
    controller.model->showAdvanced(AdvancedDestination::settings);
    QQuickItem *control = views.waitForItem(QStringLiteral("diagnosticsSwitch"));
    QVERIFY(control);
    // Lightness runs from 0 to 255; below 128 counts as dark, above as light.
    QVERIFY(views.window()->color().lightness() < 128);
    // The controls are dark too, not only the views drawn in the theme's colours.
    QVERIFY2(controlLightness(control, "button") < 128, "the switch kept a light palette");
    QVERIFY(controlLightness(control, "text") > 128);
    QQuickItem *button = views.waitForItem(QStringLiteral("openFullDiskAccessButton"));
    QVERIFY(button && controlLightness(button, "button") < 128);

    // The desktop turns light while the program runs.
    emitSettingChanged(QStringLiteral("color-scheme"), uint(2));
    // QTRY because the change travels over the bus before the palette is switched.
    QTRY_VERIFY(controlLightness(control, "button") > 128);
    QVERIFY(views.window()->color().lightness() > 128);
    // The palette is application-wide, so the light one is restored for the tests that follow.
    ViewHarness::usePalette(false);
}

KORVANE_TEST_MAIN_WITH_APPLICATION(QGuiApplication, ColorSchemeTest)
#include "tst_colorscheme.moc"
