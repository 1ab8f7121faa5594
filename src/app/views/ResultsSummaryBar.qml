import QtQuick
import QtQuick.Layouts
import Korvane.Views

// The results screen's header: the title, the total size and the settings button.
Item {
    id: root
    required property KorvaneViewModel model

    // The waiting texts exactly while a scan runs without a result.
    readonly property bool isWaiting: root.model.isScanning && root.model.scanResult === null
    readonly property string appName: root.model.selectedApp ? root.model.selectedApp.name : "app"
    readonly property string title: isWaiting ? "Scanning " + appName : root.model.resultTitle
    readonly property string sizeText: isWaiting ? "Working..." : root.model.resultSizeText

    objectName: "resultsSummaryBar"
    implicitHeight: layout.implicitHeight + 36

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        anchors.topMargin: 18
        anchors.bottomMargin: 18
        spacing: 12

        Text {
            objectName: "resultTitle"
            text: root.title
            font: KorvaneTheme.systemFont(28, Font.Normal)
            color: KorvaneTheme.primary
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth) + 1
        }
        Text {
            text: "\u00b7"
            font: KorvaneTheme.systemFont(24, Font.Normal)
            color: KorvaneTheme.secondary
        }
        Text {
            objectName: "resultSizeText"
            text: root.sizeText
            font: KorvaneTheme.systemFont(28, Font.Normal)
            color: KorvaneTheme.accent
        }
        Item { Layout.fillWidth: true }
        SymbolButton {
            objectName: "resultsSettingsButton"
            symbol: "gearshape"
            help: "Settings"
            size: 24
            onClicked: root.model.showAdvanced(AdvancedDestinations.AdvancedDestination.settings)
        }
    }
}
