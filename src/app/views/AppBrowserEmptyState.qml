import QtQuick
import QtQuick.Layouts
import Korvane.Views

// Fills the browser's list area while the inventory loads, or when nothing matches.
Item {
    id: root
    required property KorvaneViewModel model

    objectName: "appBrowserEmptyState"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 10

        ProgressIndicator {
            objectName: "inventoryLoadingIndicator"
            Layout.alignment: Qt.AlignHCenter
            visible: root.model.isInventoryLoading
            controlSize: "regular"
        }
        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            visible: !root.model.isInventoryLoading
            symbol: "magnifyingglass"
            size: 36
            color: KorvaneTheme.secondary
        }
        Text {
            objectName: "emptyStateText"
            Layout.alignment: Qt.AlignHCenter
            text: root.model.isInventoryLoading ? "Loading installed apps..." : "No apps found"
            font: KorvaneTheme.textStyle("headline")
            color: KorvaneTheme.secondary
        }
    }
}
