import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// A label: a symbol and a title, with an optional help text as tooltip and accessible
// description.
RowLayout {
    id: root
    required property string symbol
    required property string title
    property string help: ""
    property font font: KorvaneTheme.textStyle("body")
    property color color: KorvaneTheme.primary
    // One line, truncated at the end; otherwise the title wraps.
    property bool singleLine: false

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: title
    Accessible.description: help

    SymbolImage {
        Layout.alignment: Qt.AlignVCenter
        symbol: root.symbol
        size: root.font.pixelSize + 2
        color: root.color
    }
    Text {
        objectName: root.objectName === "" ? "" : root.objectName + "Text"
        Layout.fillWidth: true
        text: root.title
        font: root.font
        color: root.color
        maximumLineCount: root.singleLine ? 1 : undefined
        elide: root.singleLine ? Text.ElideRight : Text.ElideNone
        wrapMode: root.singleLine ? Text.NoWrap : Text.WordWrap

        HoverHandler { id: hover }
        ToolTip.visible: root.help !== "" && hover.hovered
        ToolTip.text: root.help
    }
}
