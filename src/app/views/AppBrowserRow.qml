import QtQuick
import QtQuick.Layouts
import Korvane.Views

// One application of the browser: its icon, name, identifier (or path), size and source.
Item {
    id: root
    required property string name
    required property string detailText
    required property string path
    required property string sizeText
    required property string source

    implicitHeight: layout.implicitHeight + 24

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 14

        Image {
            Layout.preferredWidth: 42
            Layout.preferredHeight: 42
            source: Symbols.fileIcon(root.path)
            sourceSize.width: 84
            sourceSize.height: 84
            asynchronous: true
            fillMode: Image.PreserveAspectFit
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: root.name
                font: KorvaneTheme.textStyle("headline")
                color: KorvaneTheme.primary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: root.detailText
                font: KorvaneTheme.textStyle("caption")
                color: KorvaneTheme.secondary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
        }
        ColumnLayout {
            spacing: 3
            Text {
                Layout.alignment: Qt.AlignRight
                objectName: "sizeText"
                text: root.sizeText
                font: KorvaneTheme.textStyle("callout")
                color: KorvaneTheme.secondary
            }
            Text {
                Layout.alignment: Qt.AlignRight
                text: root.source
                font: KorvaneTheme.textStyle("caption")
                color: KorvaneTheme.secondary
            }
        }
    }
}
