import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The Inventory tab: every installed application the controller knows, under a header
// that stays in place while the rows scroll.
Rectangle {
    id: root
    required property KorvaneViewModel model

    objectName: "inventoryView"
    color: KorvaneTheme.windowBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        InventoryHeader { Layout.fillWidth: true }
        ListView {
            objectName: "inventoryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.model.appsModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Column {
                id: row
                required property string appId
                required property string name
                required property string detailText
                required property string path
                required property string source
                required property string architecturesText
                required property real sizeBytes
                required property string modifiedText

                objectName: "inventoryRow:" + appId
                width: ListView.view.width

                InventoryRow {
                    width: parent.width
                    name: row.name
                    detailText: row.detailText
                    path: row.path
                    source: row.source
                    architecturesText: row.architecturesText
                    sizeText: KorvaneFormatting.bytes(row.sizeBytes)
                    modifiedText: row.modifiedText
                }
                Divider { width: parent.width }
            }
        }
    }
}
