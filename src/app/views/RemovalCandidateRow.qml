import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// One candidate of the scan result: its checkbox, icon, name, path, size and reveal button.
// The checkbox shows the controller's selection and writes only through it. From the
// keyboard the row's list holds the focus and Space toggles the checkbox (`toggle()`); the
// reveal button is a Tab stop while the row is its list's current one.
Rectangle {
    id: root
    required property KorvaneViewModel model
    required property string candidateId
    required property string name
    required property string path
    required property string abbreviatedPath
    required property string sizeText
    required property string helpText
    required property bool blocked
    required property bool review
    required property bool selected
    required property var record
    // Whether the row is its list's current one.
    property bool current: false

    // As a click on the checkbox.
    function toggle() {
        if (checkBox.enabled)
            root.model.toggleSelection(root.record, !root.selected)
    }

    objectName: "candidateRow:" + candidateId
    implicitHeight: layout.implicitHeight + 20
    color: blocked ? KorvaneTheme.opacity(KorvaneTheme.controlBackground, KorvaneTheme.isDark ? 0.34 : 0.42)
                   : "transparent"

    HoverHandler { id: rowHover }
    // Over the reveal button and the badge their own tooltips show.
    ToolTip.visible: rowHover.hovered && !revealButton.hovered && !badgeHover.hovered
    ToolTip.text: root.helpText
    ToolTip.delay: 600

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 14

        CheckBox {
            id: checkBox
            objectName: "candidateCheckBox"
            Layout.preferredWidth: 30
            focusPolicy: Qt.NoFocus
            checked: root.selected
            enabled: !root.blocked && !root.model.isCleanupRunning
            Accessible.name: root.name
            onToggled: {
                const wanted = checked
                // The row redraws from the controller's set, never from its own state.
                checked = Qt.binding(() => root.selected)
                root.model.toggleSelection(root.record, wanted)
            }
        }
        Item {
            Layout.preferredWidth: 42
            Layout.preferredHeight: 42
            Image {
                anchors.fill: parent
                source: Symbols.fileIcon(root.path)
                sourceSize.width: 84
                sourceSize.height: 84
                asynchronous: true
                fillMode: Image.PreserveAspectFit
            }
            Rectangle {
                objectName: "lockBadge"
                visible: root.blocked
                x: parent.width - width + 4
                y: parent.height - height + 4
                width: lock.size + 8
                height: width
                radius: width / 2
                color: KorvaneTheme.secondary
                SymbolImage {
                    id: lock
                    anchors.centerIn: parent
                    symbol: "lock.fill"
                    size: KorvaneTheme.textStyle("caption").pixelSize
                    color: "white"
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                spacing: 7
                Layout.fillWidth: true
                Text {
                    objectName: "candidateName"
                    Layout.fillWidth: reviewBadge.visible ? false : true
                    Layout.maximumWidth: layout.width
                    text: root.name
                    font: KorvaneTheme.textStyle("headline")
                    color: KorvaneTheme.primary
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Text {
                    id: reviewBadge
                    objectName: "reviewBadge"
                    visible: root.review && !root.blocked
                    text: "Review"
                    font: KorvaneTheme.textStyle("caption", Font.DemiBold)
                    color: KorvaneTheme.orangeText
                    Accessible.description: help
                    readonly property string help: "Needs review because this may be shared, fuzzy-matched, or not uniquely owned by this app."
                    HoverHandler { id: badgeHover }
                    ToolTip.visible: badgeHover.hovered
                    ToolTip.text: help
                }
                Item { Layout.fillWidth: reviewBadge.visible }
            }
            Text {
                objectName: "candidatePath"
                Layout.fillWidth: true
                text: root.abbreviatedPath
                font: KorvaneTheme.textStyle("callout")
                color: KorvaneTheme.secondary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
        }
        Item { Layout.preferredWidth: 18 }
        Text {
            objectName: "candidateSize"
            Layout.preferredWidth: 90
            horizontalAlignment: Text.AlignRight
            text: root.sizeText
            font: KorvaneTheme.textStyle("headline")
            color: KorvaneTheme.secondary
        }
        SymbolButton {
            id: revealButton
            objectName: "revealButton"
            focusPolicy: root.current ? Qt.StrongFocus : Qt.NoFocus
            symbol: "magnifyingglass.circle.fill"
            help: "Reveal in Finder"
            size: 22
            color: KorvaneTheme.secondary
            Accessible.name: "Reveal " + root.name + " in Finder"
            onClicked: root.model.revealCandidate(root.record)
        }
    }
}
