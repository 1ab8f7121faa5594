import QtQuick
import QtQuick.Layouts
import Korvane.Views

// The results screen while a scan runs and no result has arrived.
Item {
    id: root
    required property KorvaneViewModel model

    objectName: "scanningStateView"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 14

        ProgressIndicator {
            objectName: "scanningIndicator"
            Layout.alignment: Qt.AlignHCenter
            controlSize: "large"
        }
        Text {
            objectName: "scanningText"
            Layout.alignment: Qt.AlignHCenter
            // A long name wraps within the screen.
            Layout.maximumWidth: root.width - 44
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: "Scanning " + (root.model.selectedApp ? root.model.selectedApp.name : "app") + "..."
            font: KorvaneTheme.textStyle("headline")
            color: KorvaneTheme.primary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 420
            text: "Large app bundles can take a moment. You can keep using the window or cancel the scan."
            font: KorvaneTheme.textStyle("callout")
            color: KorvaneTheme.secondary
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        PushButton {
            objectName: "scanningCancelScanButton"
            focus: true
            Layout.alignment: Qt.AlignHCenter
            text: "Cancel Scan"
            font: KorvaneTheme.textStyle("body")
            onClicked: root.model.cancelScan()
        }
    }
}
