import QtQuick
import QtQuick.Layouts
import Korvane.Views

// The results screen: the header, the waiting state, the empty state or the candidates,
// and the bottom bar that selects, removes or cancels.
Item {
    id: root
    required property KorvaneViewModel model

    readonly property bool isWaiting: root.model.isScanning && root.model.scanResult === null
    readonly property bool hasResult: root.model.scanResult !== null

    objectName: "removalResultsView"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ResultsSummaryBar {
            Layout.fillWidth: true
            model: root.model
        }
        Divider {}
        Loader {
            objectName: "resultsState"
            focus: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.isWaiting ? waiting : root.hasResult ? list : noResult
        }
        Divider {}
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: bar.implicitHeight + 28
            color: KorvaneTheme.windowBackground

            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.leftMargin: 22
                anchors.rightMargin: 22
                anchors.topMargin: 14
                anchors.bottomMargin: 14
                spacing: 14

                PushButton {
                    id: cancelButton
                    objectName: "cancelButton"
                    text: "Cancel"
                    font: KorvaneTheme.textStyle("body")
                    enabled: !root.model.isCleanupRunning
                    onClicked: root.model.showDropMode()
                }
                ResultsSelectionControls {
                    visible: root.hasResult && !root.model.isScanning
                    enabled: !root.model.isCleanupRunning
                    model: root.model
                }
                Item { Layout.fillWidth: true }
                RowLayout {
                    objectName: "cleanupProgress"
                    visible: root.model.isCleanupRunning
                    spacing: 8
                    ProgressIndicator {
                        objectName: "cleanupIndicator"
                        controlSize: "small"
                        running: parent.visible
                    }
                    Text {
                        text: root.model.cleanupStatusText
                        font: KorvaneTheme.textStyle("caption")
                        color: KorvaneTheme.secondary
                    }
                }
                SymbolLabel {
                    objectName: "removalWarning"
                    singleLine: true
                    visible: !root.model.isCleanupRunning && root.model.removalWarningText !== null
                    Layout.maximumWidth: bar.width / 2
                    symbol: "exclamationmark.triangle"
                    title: root.model.removalWarningText ?? ""
                    font: KorvaneTheme.textStyle("caption")
                    color: KorvaneTheme.secondary
                }
                PushButton {
                    objectName: "cancelScanButton"
                    visible: root.model.isScanning
                    text: "Cancel Scan"
                    font: KorvaneTheme.textStyle("body")
                    onClicked: root.model.cancelScan()
                }
                DefaultButton {
                    id: removeButton
                    objectName: "removeButton"
                    visible: !root.model.isScanning
                    text: "Remove"
                    enabled: root.model.selectedCandidates.length > 0 && !root.model.isCleanupRunning
                    onClicked: root.model.moveSelectedToTrash()
                }
            }
        }
    }

    Shortcut {
        // Qt 6.4's qmllint cannot resolve StandardKey, which QtQuick declares on a value type.
        sequence: StandardKey.Cancel // qmllint disable unqualified
        enabled: cancelButton.enabled
        onActivated: cancelButton.clicked()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: removeButton.visible && removeButton.enabled
        onActivated: removeButton.clicked()
    }

    // Qt 6.4's qmllint reports each id that a loaded component reaches; the pragma that
    // answers it (ComponentBehavior: Bound) keeps Loader from creating the component in 6.4.
    // qmllint disable unqualified
    Component {
        id: waiting
        ScanningStateView { model: root.model }
    }
    // qmllint enable unqualified
    Component {
        id: noResult
        Item {
            objectName: "noResultState"
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 10
                SymbolImage {
                    Layout.alignment: Qt.AlignHCenter
                    symbol: "sparkle.magnifyingglass"
                    size: 34
                    color: KorvaneTheme.secondary
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No files were found"
                    font: KorvaneTheme.textStyle("headline")
                    color: KorvaneTheme.secondary
                }
            }
        }
    }
    // qmllint disable unqualified
    Component {
        id: list
        RowList {
            objectName: "candidateList"
            focus: true
            model: root.model.candidatesModel
            topMargin: 8
            bottomMargin: 8
            delegate: Item {
                id: entry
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

                objectName: "candidateEntry:" + candidateId
                width: ListView.view.width
                implicitHeight: row.implicitHeight + 1
                activeFocusOnTab: ListView.isCurrentItem
                Accessible.role: Accessible.ListItem
                Accessible.name: name
                Accessible.checkable: !blocked
                Accessible.checked: selected
                Keys.onSpacePressed: row.toggle()

                RemovalCandidateRow {
                    id: row
                    width: parent.width
                    model: root.model
                    current: entry.ListView.isCurrentItem
                    candidateId: entry.candidateId
                    name: entry.name
                    path: entry.path
                    abbreviatedPath: entry.abbreviatedPath
                    sizeText: entry.sizeText
                    helpText: entry.helpText
                    blocked: entry.blocked
                    review: entry.review
                    selected: entry.selected
                    record: entry.record
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 98
                    height: 1
                    color: KorvaneTheme.separator
                }
                FocusRing {
                    shown: entry.activeFocus
                    anchors.margins: 3
                }
            }
        }
    }
    // qmllint enable unqualified
}
