import QtQuick
import QtQuick.Layouts
import Korvane.Views

// The status line: the controller's message ("Ready" for none) and, in results mode, the
// selection summary.
Rectangle {
    id: root
    required property KorvaneViewModel model

    objectName: "statusBar"
    implicitHeight: row.implicitHeight + 14
    color: KorvaneTheme.windowBackground

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 7
        anchors.bottomMargin: 7

        Text {
            objectName: "statusMessage"
            Layout.fillWidth: true
            text: root.model.statusMessage !== null ? root.model.statusMessage : "Ready"
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideMiddle
            font: KorvaneTheme.textStyle("footnote")
            color: KorvaneTheme.secondary
        }
        Text {
            objectName: "selectionSummary"
            visible: root.model.mode === KorvaneModes.KorvaneMode.results
            text: root.model.selectedItemSummary
            font: KorvaneTheme.textStyle("footnote")
            color: KorvaneTheme.secondary
        }
    }
}
