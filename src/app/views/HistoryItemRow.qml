import QtQuick
import QtQuick.Layouts
import Korvane.Views

// One item of a cleanup session: its status symbol, original path, at most one message
// line, and the status's raw text.
Item {
    id: root
    // The item's row fields (the roles of HistoryItemRows).
    required property var item

    objectName: "historyItem:" + item.itemId
    implicitHeight: layout.implicitHeight + 16

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12

        Item {
            Layout.preferredWidth: 22
            Layout.preferredHeight: statusSymbol.height
            SymbolImage {
                id: statusSymbol
                objectName: "historyItemSymbol"
                anchors.centerIn: parent
                symbol: root.item.symbol
                color: KorvaneTheme[root.item.symbolColor]
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                objectName: "historyItemPath"
                Layout.fillWidth: true
                text: root.item.path
                font.family: "monospace"
                font.pixelSize: KorvaneTheme.textStyle("caption").pixelSize
                color: KorvaneTheme.primary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
            Text {
                objectName: "historyItemMessage"
                Layout.fillWidth: true
                visible: root.item.message !== ""
                text: root.item.message
                font: KorvaneTheme.textStyle("caption")
                color: KorvaneTheme.secondary
                maximumLineCount: 1
                elide: root.item.messageIsTrashPath ? Text.ElideMiddle : Text.ElideRight
            }
        }
        Text {
            objectName: "historyItemStatus"
            text: root.item.status
            font: KorvaneTheme.textStyle("caption")
            color: KorvaneTheme.secondary
        }
    }
}
