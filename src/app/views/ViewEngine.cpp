#include "views/ViewEngine.h"

#include "icons/AppIconImageProvider.h"
#include "icons/FileIconImageProvider.h"
#include "icons/SymbolImageProvider.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>

namespace ViewEngine {

void useStyle()
{
    // Fusion follows the application palette, light or dark.
    if (QQuickStyle::name().isEmpty())
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
}

void install(QQmlEngine &engine)
{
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
