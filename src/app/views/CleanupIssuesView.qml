import QtQuick
import QtQuick.Layouts
import Korvane.Views

// The screen after a cleanup run that left skipped or failed items: what happened to each
// and the actions that may help.
Item {
    id: root
    required property KorvaneViewModel model

    readonly property var session: root.model.lastCleanupSession
    readonly property var issues: root.model.cleanupIssuesModel

    readonly property string issueSummary: {
        if (session === null)
            return ""
        const parts = [session.movedCount + " moved"]
        if (session.emptiedCount > 0)
            parts.push(session.emptiedCount + " emptied")
        parts.push(session.failedCount + " failed", session.skippedCount + " skipped")
        return parts.join(" \u00b7 ")
    }
    // The explanation line: the first case that applies.
    readonly property string summaryText: {
        const kinds = issues.kinds
        if (session === null)
            return "Korvane only moves files to Trash."
        if (kinds.includes("finderAutomationDenied"))
            return "Allow Automation, then try Finder recovery again."
        if (kinds.includes("adminOwnedApp"))
            return "Administrator approval is needed for root/admin-owned apps. Full Disk Access will not change this."
        if (kinds.includes("administratorRecoveryFailed"))
            return "Administrator move did not complete. Retry will ask macOS for approval again."
        if (kinds.includes("fullDiskAccessLikelyNeeded"))
            return "Full Disk Access: " + StatusTexts.fullDiskAccessWord(root.model.fullDiskAccessStatus)
                   + ". User Library failures may need permission; quit and reopen Korvane after enabling it."
        return "Retry uses Korvane\u2019s direct Trash request. Finder recovery is only used when you choose it."
    }

    objectName: "cleanupIssuesView"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            symbol: "exclamationmark.triangle.fill"
            size: 52
            color: KorvaneTheme.orange
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Cleanup needs attention"
            font: KorvaneTheme.textStyle("title2", Font.DemiBold)
            color: KorvaneTheme.primary
        }
        Text {
            objectName: "issueSummary"
            Layout.alignment: Qt.AlignHCenter
            visible: root.session !== null
            text: root.issueSummary
            font: KorvaneTheme.textStyle("body")
            color: KorvaneTheme.secondary
        }
        RowList {
            objectName: "issueList"
            visible: root.session !== null
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 980
            Layout.fillHeight: true
            spacing: 10
            topMargin: 4
            bottomMargin: 4
            leftMargin: 4
            rightMargin: 4
            model: root.issues
            delegate: CleanupIssueRow {
                id: issue
                width: ListView.view.width - 8
                activeFocusOnTab: ListView.isCurrentItem
                Accessible.role: Accessible.ListItem
                Accessible.name: abbreviatedPath
                FocusRing {
                    shown: issue.activeFocus
                    radius: 10
                }
            }
        }
        Item {
            visible: root.session === null
            Layout.fillHeight: true
        }
        RowLayout {
            objectName: "issuesProgress"
            Layout.alignment: Qt.AlignHCenter
            visible: root.model.isCleanupRunning
            spacing: 8
            ProgressIndicator {
                objectName: "cleanupIndicator"
                controlSize: "small"
                running: parent.visible
            }
            Text {
                text: root.model.cleanupStatusText
                font: KorvaneTheme.textStyle("callout")
                color: KorvaneTheme.secondary
            }
        }
        Text {
            objectName: "issuesExplanation"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 820
            text: root.summaryText
            font: KorvaneTheme.textStyle("callout")
            color: KorvaneTheme.secondary
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        CleanupIssueActions {
            Layout.alignment: Qt.AlignHCenter
            model: root.model
        }
        DefaultButton {
            id: doneButton
            objectName: "issuesDoneButton"
            focus: true
            Layout.alignment: Qt.AlignHCenter
            text: "Done"
            enabled: !root.model.isCleanupRunning
            // A cleanup run holds every button of the screen; as it ends, the focus is Done's.
            onEnabledChanged: if (enabled) KeyboardFocus.restore(doneButton)
            onClicked: root.model.showDropMode()
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: doneButton.enabled
        onActivated: doneButton.clicked()
    }
}
