#pragma once

#include <QQuickImageProvider>

// Draws SF Symbols names through SymbolTable, in one colour. Registered as "symbol":
//
//     Image { source: "image://symbol/" + name + "?color=" + color; sourceSize: Qt.size(16, 16) }
//
// The colour is "#rrggbb" or "#aarrggbb" (a QML color turned into text); without one the
// theme's own colour is kept. The size defaults to 16 by 16. An unknown name, a missing icon
// or an unreadable colour gives a null image and a warning. The SVG is read on the calling
// thread: the GUI thread unless the Image is asynchronous.
class SymbolImageProvider : public QQuickImageProvider {
public:
    SymbolImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
