import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// A menu entry of a command: its title, and its key equivalent at the trailing edge.
MenuItem {
    id: control
    readonly property CommandAction command: action as CommandAction
    readonly property string shortcutText: command ? KorvaneFormatting.shortcutText(command.keys) : ""
    readonly property color textColor: highlighted || down ? palette.highlightedText : palette.text

    objectName: action ? action.objectName + "Item" : ""

    contentItem: RowLayout {
        spacing: 24
        Text {
            Layout.fillWidth: true
            text: control.text
            font: control.font
            color: control.textColor
        }
        Text {
            objectName: control.action ? control.action.objectName + "Shortcut" : ""
            visible: text !== ""
            text: control.shortcutText
            font: control.font
            color: control.textColor
        }
    }
}
