import QtQuick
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
        RowList {
            objectName: "inventoryList"
            focus: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: root.model.appsModel
            delegate: Item {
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
                implicitHeight: cells.implicitHeight
                activeFocusOnTab: ListView.isCurrentItem
                Accessible.role: Accessible.ListItem
                Accessible.name: name

                Column {
                    id: cells
                    width: parent.width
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
                FocusRing {
                    shown: row.activeFocus
                    anchors.margins: 3
                }
            }
        }
    }
}
