import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The Leftovers tab: the orphan scan's groups, each a disclosure group of its leftovers,
// and the footer that selects, reveals and moves them. Nothing is ever ticked for the user.
Rectangle {
    id: root
    required property KorvaneViewModel model
    readonly property bool hasGroups: model.orphanGroupsModel.count > 0
    readonly property bool hasSelection: model.hasOrphanSelection

    objectName: "leftoversView"
    color: KorvaneTheme.windowBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16

            ColumnLayout {
                spacing: 2
                Text {
                    text: "Orphan Leftovers"
                    font: KorvaneTheme.textStyle("title3", Font.DemiBold)
                    color: KorvaneTheme.primary
                }
                Text {
                    objectName: "orphanScanSummary"
                    text: root.model.orphanScanSummaryText
                    font: KorvaneTheme.textStyle("caption")
                    color: KorvaneTheme.secondary
                }
            }
            Item { Layout.fillWidth: true }
            PushButton {
                id: scanButton
                objectName: "scanOrphansButton"
                // The tab's first control while it has no list.
                focus: !root.hasGroups
                text: root.model.isOrphanScanRunning ? "Scanning..." : "Scan"
                enabled: !root.model.isOrphanScanRunning
                font: KorvaneTheme.textStyle("body")
                onClicked: root.model.scanOrphans()
                contentItem: RowLayout {
                    spacing: root.model.isOrphanScanRunning ? 8 : 6
                    ProgressIndicator {
                        objectName: "scanButtonIndicator"
                        visible: root.model.isOrphanScanRunning
                        controlSize: "small"
                    }
                    SymbolImage {
                        visible: !root.model.isOrphanScanRunning
                        symbol: "sparkle.magnifyingglass"
                        size: 15
                        color: KorvaneTheme.primary
                    }
                    Text {
                        text: scanButton.text
                        font: scanButton.font
                        color: scanButton.enabled ? KorvaneTheme.primary : KorvaneTheme.secondary
                    }
                }
            }
        }
        Divider {}
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: root.hasGroups
            sourceComponent: root.hasGroups ? groupList : root.model.isOrphanScanRunning ? scanning : noResults
        }
        Divider { visible: root.hasGroups }
        Rectangle {
            objectName: "leftoversFooter"
            Layout.fillWidth: true
            visible: root.hasGroups
            implicitHeight: footer.implicitHeight + 32
            color: KorvaneTheme.opacity(KorvaneTheme.controlBackground, KorvaneTheme.isDark ? 0.72 : 0.86)

            RowLayout {
                id: footer
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text {
                        objectName: "orphanSelectionSummary"
                        Layout.fillWidth: true
                        text: root.model.orphanSelectionSummary
                        font: KorvaneTheme.textStyle("caption")
                        color: KorvaneTheme.secondary
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "leftoversFooterNote"
                        Layout.fillWidth: true
                        text: "Leftovers are review-only. Select items you recognize before moving them to Trash."
                        font: KorvaneTheme.textStyle("caption")
                        color: KorvaneTheme.secondary
                        wrapMode: Text.WordWrap
                    }
                }
                PushButton {
                    objectName: "selectAllOrphansButton"
                    readonly property string help: "Select every review item that can be moved to Trash"
                    text: "All"
                    enabled: !root.model.isCleanupRunning && root.model.canSelectAllOrphans
                    hoverEnabled: true
                    Accessible.description: help
                    ToolTip.visible: hovered
                    ToolTip.text: help
                    ToolTip.delay: 600
                    onClicked: root.model.selectAllOrphans()
                }
                PushButton {
                    objectName: "selectNoOrphansButton"
                    text: "None"
                    enabled: !root.model.isCleanupRunning && root.hasSelection
                    onClicked: root.model.selectedOrphanCandidateIDs = []
                }
                PushButton {
                    objectName: "revealOrphanButton"
                    text: "Reveal"
                    icon.source: Symbols.symbol("magnifyingglass", palette.buttonText)
                    icon.color: "transparent"
                    enabled: !root.model.isCleanupRunning && root.model.orphanCandidates.length > 0
                    onClicked: root.model.revealFirstSelectedOrphan()
                }
                PushButton {
                    id: moveButton
                    objectName: "moveOrphansButton"
                    text: "Move Selected to Trash"
                    icon.source: Symbols.symbol("trash", palette.buttonText)
                    icon.color: "transparent"
                    enabled: !root.model.isCleanupRunning && root.hasSelection
                    onClicked: root.model.moveSelectedOrphansToTrash()
                }
            }
        }
    }

    // The default action of the tab.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: moveButton.visible && moveButton.enabled
        onActivated: root.model.moveSelectedOrphansToTrash()
    }

    Component {
        id: scanning
        Item {
            objectName: "orphanScanningState"
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 12
                ProgressIndicator {
                    objectName: "orphanScanningIndicator"
                    Layout.alignment: Qt.AlignHCenter
                    controlSize: "large"
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Scanning leftovers..."
                    font: KorvaneTheme.textStyle("headline")
                    color: KorvaneTheme.secondary
                }
            }
        }
    }
    Component {
        id: noResults
        EmptyStateView {
            objectName: "orphanEmptyState"
            symbol: "folder.badge.questionmark"
            title: "No orphan scan results"
        }
    }
    // Qt 6.4's qmllint reports each id that a loaded component reaches; the pragma that
    // answers it (ComponentBehavior: Bound) keeps Loader from creating the component in 6.4.
    // qmllint disable unqualified
    Component {
        id: groupList
        // Each group's row, then its leftovers' rows while it is expanded: rows are built as
        // they come into view, and a selection change updates their boxes in place.
        RowList {
            id: groups
            objectName: "orphanGroupList"
            focus: true
            model: DisclosureRowsModel {
                id: rows
                sourceModel: root.model.orphanGroupsModel
                idRole: "groupId"
            }
            footer: Divider { width: ListView.view.width }

            delegate: Item {
                id: entry
                required property int index
                required property bool isGroup
                // The row's roles: a group's, or a leftover's (CandidateRows).
                required property var model
                readonly property bool canToggle: !root.model.isCleanupRunning
                                                  && (isGroup ? model.selectable : !model.blocked)

                objectName: isGroup ? "orphanGroup:" + model.groupId : "orphanEntry:" + model.candidateId
                width: ListView.view.width
                implicitHeight: content.implicitHeight
                activeFocusOnTab: ListView.isCurrentItem
                Accessible.role: Accessible.ListItem
                Accessible.name: isGroup ? model.displayName : model.fileName

                // Space ticks or unticks the row's box; Right opens a group, Left closes it
                // (from a leftover's row: goes to its group).
                Keys.onSpacePressed: {
                    if (!entry.canToggle)
                        return;
                    if (entry.isGroup)
                        root.model.toggleOrphanGroupSelection(entry.model.record, !entry.model.selected);
                    else
                        root.model.toggleOrphanSelection(entry.model.record, !entry.model.selected);
                }
                Keys.onRightPressed: rows.setExpanded(entry.index, true)
                Keys.onLeftPressed: {
                    if (entry.isGroup)
                        rows.setExpanded(entry.index, false);
                    else
                        groups.moveCurrent(rows.groupRow(entry.index));
                }

                Loader {
                    id: content
                    width: parent.width
                    sourceComponent: entry.isGroup ? groupRow : leftoverRow
                }
                FocusRing {
                    shown: entry.activeFocus
                    anchors.margins: 1
                }

                Component {
                    id: groupRow
                    Column {
                        Divider {
                            width: parent.width
                            visible: entry.index > 0
                        }
                        Item {
                            x: 16
                            width: parent.width - 32
                            implicitHeight: groupLabel.implicitHeight + 16

                            // A click anywhere on the label that no control takes toggles the group.
                            MouseArea {
                                anchors.fill: parent
                                onClicked: rows.setExpanded(entry.index, !entry.model.expanded)
                            }
                            RowLayout {
                                id: groupLabel
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6

                                DisclosureButton {
                                    groupId: entry.model.groupId
                                    expanded: entry.model.expanded
                                    onClicked: rows.setExpanded(entry.index, !entry.model.expanded)
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 12
                                    CheckBox {
                                        objectName: "groupCheckBox:" + entry.model.groupId
                                        Layout.preferredWidth: 22
                                        padding: 0
                                        focusPolicy: Qt.NoFocus
                                        checkable: false
                                        checked: entry.model.selected
                                        enabled: entry.model.selectable && !root.model.isCleanupRunning
                                        Accessible.name: entry.model.displayName
                                        onClicked: root.model.toggleOrphanGroupSelection(entry.model.record, !entry.model.selected)
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Text {
                                            Layout.fillWidth: true
                                            text: entry.model.displayName
                                            font: KorvaneTheme.textStyle("headline")
                                            color: KorvaneTheme.primary
                                            maximumLineCount: 1
                                            elide: Text.ElideMiddle
                                        }
                                        Text {
                                            objectName: "groupCount"
                                            text: entry.model.countText
                                            font: KorvaneTheme.textStyle("caption")
                                            color: KorvaneTheme.secondary
                                        }
                                    }
                                    Text {
                                        text: entry.model.sizeText
                                        font: KorvaneTheme.textStyle("body")
                                        color: KorvaneTheme.secondary
                                    }
                                }
                            }
                        }
                    }
                }
                Component {
                    id: leftoverRow
                    Item {
                        implicitHeight: leftover.implicitHeight
                        Column {
                            id: leftover
                            x: 16
                            width: parent.width - 32
                            OrphanCandidateRow {
                                width: parent.width
                                model: root.model
                                candidate: entry.model
                            }
                            Divider { width: parent.width }
                        }
                    }
                }
            }
        }
    }
    // qmllint enable unqualified
}
