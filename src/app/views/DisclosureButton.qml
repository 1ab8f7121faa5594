import QtQuick
import QtQuick.Controls
import Korvane.Views

// The triangle of a disclosure group's row: points right while the group is collapsed and
// down while it is expanded. A click toggles the group; the keyboard reaches it through the
// list's row (Left and Right).
AbstractButton {
    id: button
    required property string groupId
    required property bool expanded
    readonly property string help: expanded ? "Collapse" : "Expand"

    objectName: "disclosure:" + groupId
    implicitWidth: 14
    implicitHeight: 14
    focusPolicy: Qt.NoFocus
    Accessible.name: help
    Accessible.description: help
    contentItem: Text {
        text: "\u25B8"
        rotation: button.expanded ? 90 : 0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: KorvaneTheme.textStyle("body")
        color: KorvaneTheme.secondary
    }
}
