import QtQuick
import QtQuick.Controls
import Korvane.Views

// A borderless icon-only button: the symbol, its help as tooltip and accessible description,
// and the help as its accessible name.
AbstractButton {
    id: button
    required property string symbol
    required property string help
    property int size: 17
    property color color: KorvaneTheme.primary

    implicitWidth: size + 12
    implicitHeight: size + 12
    hoverEnabled: true
    Accessible.name: help
    Accessible.description: help
    ToolTip.visible: hovered
    ToolTip.text: help
    ToolTip.delay: 600
    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            symbol: button.symbol
            size: button.size
            color: button.down ? KorvaneTheme.secondary : button.color
        }
    }
    FocusRing {
        shown: button.visualFocus
    }
}
