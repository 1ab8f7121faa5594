/*
 * Reads and follows the desktop's light or dark preference through the freedesktop settings portal
 * on the D-Bus connection given at construction. preferredColorScheme makes a blocking Read call
 * with a short timeout. settingChanged receives the portal's SettingChanged signal, which the
 * constructor subscribes to only on a connected bus, and re-emits it as
 * preferredColorSchemeChanged. Both paths decode through schemeOf, so a read and a change notice
 * give the same meaning to a value.
 */
#include "platform/DesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Long enough for a running portal, short enough not to hold up the start without one.
constexpr int readTimeoutMs = 300;

} // namespace

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // The slot's variant argument is matched by its registered type.
    qRegisterMetaType<QDBusVariant>();
    // With no bus, no change is ever reported by this object.
    if (m_bus.isConnected())
        m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QString, QString, QDBusVariant)));
}

std::optional<ColorScheme> DesktopAppearance::preferredColorScheme() const
{
    if (!m_bus.isConnected())
        return std::nullopt;
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    // An error reply or a timeout arrives as a message that is not a reply, and so gives no
    // preference.
    const QDBusMessage reply = m_bus.call(read, QDBus::Block, readTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return schemeOf(reply.arguments().constFirst());
}

std::optional<ColorScheme> DesktopAppearance::schemeOf(const QVariant &value)
{
    QVariant unwrapped = value;
    // The value may arrive wrapped in nested variants, so unwrapping repeats until a plain value
    // remains.
    while (unwrapped.metaType() == QMetaType::fromType<QDBusVariant>())
        unwrapped = unwrapped.value<QDBusVariant>().variant();
    // Signed and unsigned integers are both accepted; a string or any other type means no
    // preference.
    if (unwrapped.typeId() != QMetaType::UInt && unwrapped.typeId() != QMetaType::Int)
        return std::nullopt;
    // Example: an Int of 1 gives dark, while 0 or any other number gives no preference.
    switch (unwrapped.toUInt()) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return std::nullopt;
    }
}

void DesktopAppearance::settingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value)
{
    // Every other setting change on the portal is ignored.
    if (settingNamespace == appearanceNamespace && key == colorSchemeKey)
        emit preferredColorSchemeChanged(schemeOf(value.variant()));
}
