import QtQuick
import Korvane.Views

// A symbol from the symbol table, drawn monochrome at a size in points.
Image {
    required property string symbol
    property color color: KorvaneTheme.primary
    property int size: 16

    source: Symbols.symbol(symbol, color)
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
    fillMode: Image.PreserveAspectFit
}
