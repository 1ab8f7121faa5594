import QtQuick
import QtQuick.Layouts
import Korvane.Views

// The screen after a cleanup run without failed or skipped items.
Item {
    id: root
    required property KorvaneViewModel model

    readonly property string successTitle: {
        const session = root.model.lastCleanupSession
        if (session === null)
            return "Cleanup complete"
        const emptied = session.emptiedCount > 0
        const count = emptied ? session.movedCount + session.emptiedCount : session.movedCount
        return count + " item" + (count === 1 ? "" : "s") + (emptied ? " cleaned" : " moved to Trash")
    }

    objectName: "removalSuccessView"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 30
        spacing: 18

        Item { Layout.fillHeight: true }
        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            symbol: "checkmark.circle.fill"
            size: 68
            color: KorvaneTheme.green
        }
        Text {
            objectName: "successTitle"
            Layout.alignment: Qt.AlignHCenter
            text: root.successTitle
            font: KorvaneTheme.textStyle("title2", Font.DemiBold)
            color: KorvaneTheme.primary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 420
            text: "Items were moved to Trash, so you can restore them from Finder if needed."
            font: KorvaneTheme.textStyle("body")
            color: KorvaneTheme.secondary
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            PushButton {
                objectName: "viewHistoryButton"
                text: "View History"
                icon.source: Symbols.symbol("clock.arrow.circlepath", palette.buttonText)
                icon.color: "transparent"
                font: KorvaneTheme.textStyle("body")
                onClicked: root.model.showAdvanced(AdvancedDestinations.AdvancedDestination.history)
            }
            DefaultButton {
                id: doneButton
                objectName: "doneButton"
                focus: true
                text: "Done"
                onClicked: root.model.showDropMode()
            }
        }
        Item { Layout.fillHeight: true }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: doneButton.enabled
        onActivated: doneButton.clicked()
    }
}
