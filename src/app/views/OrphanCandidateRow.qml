import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// One leftover of an orphan group: its checkbox, icon, name with the "Review" badge, path,
// reason, category, size and reveal button. The checkbox shows the controller's selection
// and writes only through it. The keyboard reaches the row through its list, not its
// controls.
Rectangle {
    id: root
    required property KorvaneViewModel model
    // The leftover's row fields (the roles of CandidateRows).
    required property var candidate

    objectName: "orphanRow:" + candidate.candidateId
    implicitHeight: layout.implicitHeight + 16
    color: candidate.blocked ? KorvaneTheme.opacity(KorvaneTheme.controlBackground, KorvaneTheme.isDark ? 0.34 : 0.42)
                             : "transparent"

    HoverHandler { id: rowHover }
    // Over the reveal button and the badge their own tooltips show.
    ToolTip.visible: rowHover.hovered && !revealButton.hovered && !badgeHover.hovered
    ToolTip.text: candidate.helpText
    ToolTip.delay: 600

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 10

        CheckBox {
            id: checkBox
            objectName: "orphanCheckBox"
            Layout.preferredWidth: 22
            padding: 0
            focusPolicy: Qt.NoFocus
            checkable: false
            checked: root.candidate.selected
            enabled: !root.candidate.blocked && !root.model.isCleanupRunning
            Accessible.name: root.candidate.fileName
            onClicked: root.model.toggleOrphanSelection(root.candidate.record, !root.candidate.selected)
        }
        Image {
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            source: Symbols.fileIcon(root.candidate.path)
            sourceSize.width: 56
            sourceSize.height: 56
            asynchronous: true
            fillMode: Image.PreserveAspectFit
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "orphanFileName"
                    Layout.maximumWidth: layout.width / 2
                    text: root.candidate.fileName
                    font: KorvaneTheme.textStyle("callout", Font.DemiBold)
                    color: KorvaneTheme.primary
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "orphanReviewBadge"
                    readonly property string help: "Orphan leftovers are never selected automatically. Review the path and reason before removing."
                    text: "Review"
                    font: KorvaneTheme.textStyle("caption", Font.DemiBold)
                    color: KorvaneTheme.orangeText
                    Accessible.description: help
                    HoverHandler { id: badgeHover }
                    ToolTip.visible: badgeHover.hovered
                    ToolTip.text: help
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                objectName: "orphanPath"
                Layout.fillWidth: true
                text: root.candidate.abbreviatedPath
                font.family: "monospace"
                font.pixelSize: KorvaneTheme.textStyle("caption").pixelSize
                color: KorvaneTheme.secondary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
            Text {
                objectName: "orphanReason"
                Layout.fillWidth: true
                text: root.candidate.reason
                font: KorvaneTheme.textStyle("caption")
                color: KorvaneTheme.secondary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Text {
            text: root.candidate.category
            font: KorvaneTheme.textStyle("caption")
            color: KorvaneTheme.secondary
        }
        Text {
            Layout.preferredWidth: 90
            horizontalAlignment: Text.AlignRight
            text: root.candidate.sizeText
            font: KorvaneTheme.textStyle("caption")
            color: KorvaneTheme.secondary
        }
        SymbolButton {
            id: revealButton
            objectName: "orphanRevealButton"
            symbol: "magnifyingglass.circle.fill"
            help: "Reveal in Finder"
            size: 19
            color: KorvaneTheme.secondary
            focusPolicy: Qt.NoFocus
            Accessible.name: "Reveal " + root.candidate.fileName + " in Finder"
            onClicked: root.model.revealCandidate(root.candidate.record)
        }
    }
}
