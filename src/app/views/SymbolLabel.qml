import QtQuick
import QtQuick.Controls
import Korvane.Views

// A label: a symbol and a title, with an optional help text as tooltip and accessible
// description. The title wraps within the label's width unless it is kept to one line.
Item {
    id: root
    required property string symbol
    required property string title
    property string help: ""
    property font font: KorvaneTheme.textStyle("body")
    property color color: KorvaneTheme.primary
    // One line, truncated at the end.
    property bool singleLine: false

    implicitWidth: titleText.x + Math.ceil(titleText.implicitWidth) + 1
    implicitHeight: Math.max(image.height, titleText.height)
    Accessible.role: Accessible.StaticText
    Accessible.name: title
    Accessible.description: help

    SymbolImage {
        id: image
        anchors.verticalCenter: parent.verticalCenter
        symbol: root.symbol
        size: root.font.pixelSize + 2
        color: root.color
    }
    Text {
        id: titleText
        objectName: root.objectName === "" ? "" : root.objectName + "Text"
        x: image.width + 6
        width: root.width - x
        anchors.verticalCenter: parent.verticalCenter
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
