import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// A disclosure group of a list: the triangle and the label, then the content, which exists
// only while the group is expanded. The expansion is the list's, kept under `groupId`.
Column {
    id: root
    required property string groupId
    required property ExpansionState expansion
    property alias label: labelLoader.sourceComponent
    property alias content: contentLoader.sourceComponent
    readonly property bool expanded: expansion.expandedIDs.includes(groupId)

    Item {
        width: root.width
        implicitHeight: labelRow.implicitHeight

        // A click anywhere on the label that no control takes toggles the group.
        MouseArea {
            anchors.fill: parent
            onClicked: root.expansion.toggle(root.groupId)
        }
        RowLayout {
            id: labelRow
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 6

            AbstractButton {
                id: disclosureButton
                objectName: "disclosure:" + root.groupId
                readonly property string help: root.expanded ? "Collapse" : "Expand"
                implicitWidth: 14
                implicitHeight: 14
                Accessible.name: help
                Accessible.description: help
                onClicked: root.expansion.toggle(root.groupId)
                contentItem: Text {
                    text: "\u25B8"
                    rotation: root.expanded ? 90 : 0
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: KorvaneTheme.textStyle("body")
                    color: KorvaneTheme.secondary
                }
                FocusRing {
                    shown: disclosureButton.visualFocus
                }
            }
            Loader {
                id: labelLoader
                Layout.fillWidth: true
            }
        }
    }
    Loader {
        id: contentLoader
        width: root.width
        active: root.expanded
    }
}
