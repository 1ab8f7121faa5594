import QtQuick
import QtQuick.Layouts
import Korvane.Views

// A titled group of the settings form.
ColumnLayout {
    id: root
    required property string title
    default property alias content: box.data

    Layout.fillWidth: true
    spacing: 6

    Text {
        text: root.title
        font: KorvaneTheme.textStyle("headline")
        color: KorvaneTheme.primary
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight + 20
        radius: 8
        color: KorvaneTheme.opacity(KorvaneTheme.controlBackground, KorvaneTheme.isDark ? 0.5 : 0.8)
        border.color: KorvaneTheme.separator

        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
        }
    }
}
