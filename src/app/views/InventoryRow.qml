import QtQuick
import QtQuick.Layouts
import Korvane.Views

// One installed application of the inventory: icon, name and identifier (or path), then
// the source, architecture, size and modified columns.
Item {
    id: root
    required property string name
    required property string detailText
    required property string path
    required property string source
    required property string architecturesText
    required property string sizeText
    required property string modifiedText

    implicitHeight: layout.implicitHeight + 18

    component Cell: Text {
        font: KorvaneTheme.textStyle("callout")
        color: KorvaneTheme.primary
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    component WrappingCell: Text {
        font: KorvaneTheme.textStyle("callout")
        color: KorvaneTheme.primary
        wrapMode: Text.WordWrap
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 12

        Image {
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            source: Symbols.fileIcon(root.path)
            sourceSize.width: 60
            sourceSize.height: 60
            asynchronous: true
            fillMode: Image.PreserveAspectFit
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Cell {
                objectName: "inventoryName"
                Layout.fillWidth: true
                text: root.name
            }
            Text {
                objectName: "inventoryDetail"
                Layout.fillWidth: true
                text: root.detailText
                font: KorvaneTheme.textStyle("caption")
                color: KorvaneTheme.secondary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
        }
        Cell {
            objectName: "inventorySource"
            Layout.preferredWidth: 140
            text: root.source
        }
        Cell {
            objectName: "inventoryArchitecture"
            Layout.preferredWidth: 120
            text: root.architecturesText
        }
        WrappingCell {
            objectName: "inventorySize"
            Layout.preferredWidth: 90
            horizontalAlignment: Text.AlignRight
            text: root.sizeText
            color: KorvaneTheme.secondary
        }
        Cell {
            objectName: "inventoryModified"
            Layout.preferredWidth: 150
            text: root.modifiedText
            color: KorvaneTheme.secondary
        }
    }
}
