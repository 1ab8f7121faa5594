import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// One skipped or failed item: its status symbol, path and the sentence that explains it;
// the item's own error text as tooltip.
Rectangle {
    id: root
    required property string itemId
    required property string status
    required property string abbreviatedPath
    required property string primaryMessage
    required property string helpText

    readonly property string statusSymbol: status === "skippedBlocked" ? "lock.fill"
                                         : status === "skippedMissing" ? "questionmark.circle" : "xmark.octagon"
    readonly property color statusColor: status === "skippedBlocked" ? KorvaneTheme.red
                                       : status === "skippedMissing" ? KorvaneTheme.secondary : KorvaneTheme.orange

    objectName: "issueRow:" + itemId
    implicitHeight: layout.implicitHeight + 20
    radius: 8
    color: KorvaneTheme.opacity(KorvaneTheme.controlBackground, KorvaneTheme.isDark ? 0.72 : 0.86)

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: root.helpText
    ToolTip.delay: 600

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Item {
            Layout.preferredWidth: 22
            Layout.preferredHeight: statusImage.height
            Layout.alignment: Qt.AlignTop
            SymbolImage {
                id: statusImage
                objectName: "issueStatusSymbol"
                anchors.horizontalCenter: parent.horizontalCenter
                symbol: root.statusSymbol
                color: root.statusColor
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Text {
                objectName: "issuePath"
                Layout.fillWidth: true
                text: root.abbreviatedPath
                font.family: "monospace"
                font.pixelSize: KorvaneTheme.textStyle("caption").pixelSize
                color: KorvaneTheme.primary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
            Text {
                objectName: "issueMessage"
                Layout.fillWidth: true
                text: root.primaryMessage
                font: KorvaneTheme.textStyle("caption")
                color: KorvaneTheme.secondary
                wrapMode: Text.WordWrap
            }
        }
    }
}
