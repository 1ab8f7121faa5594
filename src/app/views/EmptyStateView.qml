import QtQuick
import QtQuick.Layouts
import Korvane.Views

// A centred placeholder: a large symbol over a title.
Item {
    id: root
    required property string symbol
    required property string title

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 10

        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            symbol: root.symbol
            size: 38
            color: KorvaneTheme.secondary
        }
        Text {
            objectName: "emptyStateTitle"
            Layout.alignment: Qt.AlignHCenter
            text: root.title
            font: KorvaneTheme.textStyle("headline")
            color: KorvaneTheme.secondary
        }
    }
}
