import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The button bar of the cleanup-issues screen: the actions any row recommends, in a fixed
// order, and "Reveal" always.
RowLayout {
    id: root
    required property KorvaneViewModel model

    readonly property var recommendedActions: root.model.cleanupIssuesModel.recommendedActions
    readonly property var session: root.model.lastCleanupSession
    // Retry and Finder recovery need a failed item of the last session and no running cleanup.
    readonly property bool recoveryDisabled: session === null || session.failedCount === 0
                                             || root.model.isCleanupRunning

    objectName: "cleanupIssueActions"
    spacing: 12

    component ActionButton: PushButton {
        required property string symbol
        property string help: ""
        font: KorvaneTheme.textStyle("body")
        icon.source: Symbols.symbol(symbol, palette.buttonText)
        icon.color: "transparent"
        Accessible.description: help
        ToolTip.visible: help !== "" && hovered
        ToolTip.text: help
        ToolTip.delay: 600
    }

    ActionButton {
        objectName: "openAutomationSettingsButton"
        visible: root.recommendedActions.includes("openAutomationSettings")
        text: "Open Automation Settings"
        symbol: "switch.2"
        onClicked: root.model.openAutomationSettings()
    }
    ActionButton {
        objectName: "openFullDiskAccessButton"
        visible: root.recommendedActions.includes("openFullDiskAccess")
        text: "Open Full Disk Access"
        symbol: "lock.shield"
        onClicked: root.model.openFullDiskAccessSettings()
    }
    ActionButton {
        objectName: "retryButton"
        visible: root.recommendedActions.includes("retry")
        enabled: !root.recoveryDisabled
        text: "Retry"
        symbol: "arrow.clockwise"
        onClicked: root.model.retryFailedCleanup()
    }
    ActionButton {
        objectName: "moveWithFinderButton"
        visible: root.recommendedActions.includes("moveWithFinder")
        enabled: !root.recoveryDisabled
        text: "Move with Finder"
        symbol: "face.smiling"
        help: "Ask Finder to move the failed items to Trash. macOS may show an approval or password prompt."
        onClicked: root.model.moveFailedItemsWithFinder()
    }
    ActionButton {
        objectName: "revealIssueButton"
        enabled: !root.model.isCleanupRunning
        text: "Reveal"
        symbol: "magnifyingglass"
        onClicked: root.model.revealFirstCleanupIssue()
    }
}
