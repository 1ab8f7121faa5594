import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Korvane.Views

// The home screen: the dashed drop zone with the program's icon, two lines and the way to
// the browser. The whole screen takes a dropped file URL.
Item {
    id: root
    required property KorvaneViewModel model
    readonly property bool isTargeted: dropArea.containsDrag

    objectName: "dropModeView"

    // Takes the first URL of a drop only; the controller decides what it names.
    function handleDrop(urls) {
        const url = DropUrls.firstFileURL(urls)
        if (url === null)
            return false
        model.handleDroppedURL(url)
        return true
    }

    DropArea {
        id: dropArea
        objectName: "dropArea"
        anchors.fill: parent
        onEntered: drag => drag.accepted = DropUrls.startsWithFileURL(drag.urls)
        onDropped: drop => {
            if (root.handleDrop(drop.urls))
                drop.acceptProposedAction()
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 28

        Item { Layout.preferredHeight: 36 - parent.spacing; Layout.minimumHeight: 0 }

        Item {
            objectName: "dropZone"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 160
            implicitHeight: 160

            Shape {
                anchors.fill: parent
                ShapePath {
                    id: zonePath
                    readonly property real radius: 26
                    strokeWidth: 4
                    strokeColor: root.isTargeted
                                 ? KorvaneTheme.accent
                                 : KorvaneTheme.opacity(KorvaneTheme.secondary, KorvaneTheme.isDark ? 0.62 : 0.45)
                    fillColor: KorvaneTheme.dropTargetBackground(root.isTargeted)
                    // Dash lengths are in units of the line width: 12 on, 10 off.
                    strokeStyle: ShapePath.DashLine
                    dashPattern: [3, 2.5]
                    dashOffset: 0
                    capStyle: ShapePath.FlatCap
                    joinStyle: ShapePath.MiterJoin
                    miterLimit: 10
                    startX: radius; startY: 0
                    PathLine { x: 160 - zonePath.radius; y: 0 }
                    PathArc { x: 160; y: zonePath.radius; radiusX: zonePath.radius; radiusY: zonePath.radius }
                    PathLine { x: 160; y: 160 - zonePath.radius }
                    PathArc { x: 160 - zonePath.radius; y: 160; radiusX: zonePath.radius; radiusY: zonePath.radius }
                    PathLine { x: zonePath.radius; y: 160 }
                    PathArc { x: 0; y: 160 - zonePath.radius; radiusX: zonePath.radius; radiusY: zonePath.radius }
                    PathLine { x: 0; y: zonePath.radius }
                    PathArc { x: zonePath.radius; y: 0; radiusX: zonePath.radius; radiusY: zonePath.radius }
                }
            }
            DropZoneAppIconView {
                anchors.centerIn: parent
                isTargeted: root.isTargeted
            }
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Drop your apps here"
            font: KorvaneTheme.systemFont(40, Font.Light)
            color: KorvaneTheme.opacity(KorvaneTheme.primary, 0.78)
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Korvane will show every related file before anything moves to Trash."
            font: KorvaneTheme.textStyle("callout")
            color: KorvaneTheme.secondary
        }
        PushButton {
            objectName: "chooseInstalledAppsButton"
            focus: true
            Layout.alignment: Qt.AlignHCenter
            text: "Choose from installed apps"
            icon.source: Symbols.symbol("list.bullet", palette.buttonText)
            icon.color: "transparent"
            font: KorvaneTheme.textStyle("body")
            padding: 10
            leftPadding: 16
            rightPadding: 16
            onClicked: root.model.showAppBrowser()
        }

        Item { Layout.preferredHeight: 36 - parent.spacing; Layout.minimumHeight: 0 }
    }
}
