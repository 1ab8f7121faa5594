#include "views/ViewEngine.h"

#include "icons/AppIconImageProvider.h"
#include "icons/FileIconImageProvider.h"
#include "icons/SymbolImageProvider.h"
#include "platform/DesktopAppearance.h"

#include "views/ViewPalette.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace {

// The controls style starts each window from the platform's palette; the application palette
// reaches a window only as a change, sent to the windows that exist when it is set, and only
// to a window whose palette was already made (the window makes it on first reading). So each
// new window makes its palette and is told of the application's.
void handPaletteToWindows()
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (qobject_cast<QQuickWindow *>(window)) {
            window->property("palette");
            QEvent change(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(window, &change);
        }
    }
}

} // namespace

namespace ViewEngine {

void useStyle()
{
    // Fusion follows the application palette, light or dark.
    if (QQuickStyle::name().isEmpty())
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
}

void useColorScheme(ColorScheme scheme)
{
    QGuiApplication::setPalette(ViewPalette::palette(scheme));
}

void followColorScheme(DesktopAppearance &appearance)
{
    const ColorScheme platformScheme = ViewPalette::schemeOf(QGuiApplication::palette());
    useColorScheme(appearance.preferredColorScheme().value_or(platformScheme));
    QObject::connect(&appearance, &DesktopAppearance::preferredColorSchemeChanged, &appearance,
                     [platformScheme](std::optional<ColorScheme> preferred) {
                         useColorScheme(preferred.value_or(platformScheme));
                     });
}

void install(QQmlApplicationEngine &engine)
{
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [] { handPaletteToWindows(); });
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImageProvider(QStringLiteral("fileicon"), new FileIconImageProvider);
    engine.addImageProvider(QStringLiteral("appicon"), new AppIconImageProvider(QGuiApplication::windowIcon()));
}

QUrl mainWindowURL()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Views/Main.qml"));
}

} // namespace ViewEngine
