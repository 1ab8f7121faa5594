import QtQuick
import QtQuick.Layouts
import Korvane.Views

// The inventory's column titles, framed as its rows' columns.
Rectangle {
    id: root

    objectName: "inventoryHeader"
    implicitHeight: layout.implicitHeight + 18
    color: KorvaneTheme.opacity(KorvaneTheme.controlBackground, KorvaneTheme.isDark ? 0.42 : 0.52)

    component ColumnTitle: Text {
        font: KorvaneTheme.textStyle("caption", Font.DemiBold)
        color: KorvaneTheme.secondary
        wrapMode: Text.WordWrap
    }

    // The rows' spacing, so that every title stands over its column.
    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 12

        ColumnTitle { Layout.fillWidth: true; text: "App"; objectName: "title:App" }
        ColumnTitle { Layout.preferredWidth: 140; text: "Source"; objectName: "title:Source" }
        ColumnTitle { Layout.preferredWidth: 120; text: "Architecture"; objectName: "title:Architecture" }
        ColumnTitle { Layout.preferredWidth: 90; horizontalAlignment: Text.AlignRight; text: "Size"; objectName: "title:Size" }
        ColumnTitle { Layout.preferredWidth: 150; text: "Modified"; objectName: "title:Modified" }
    }
}
