import QtQuick
import QtQuick.Layouts
import Korvane.Views

// The History tab: the finished cleanup runs in the controller's order (newest first), each
// a disclosure group of its items' outcomes.
Rectangle {
    id: root
    required property KorvaneViewModel model

    objectName: "historyView"
    color: KorvaneTheme.windowBackground

    Loader {
        anchors.fill: parent
        focus: true
        sourceComponent: root.model.historyModel.count === 0 ? emptyHistory : sessionList
    }

    Component {
        id: emptyHistory
        EmptyStateView {
            objectName: "historyEmptyState"
            symbol: "clock.arrow.circlepath"
            title: "No cleanup history"
        }
    }
    // Qt 6.4's qmllint reports each id that a loaded component reaches; the pragma that
    // answers it (ComponentBehavior: Bound) keeps Loader from creating the component in 6.4.
    // qmllint disable unqualified
    Component {
        id: sessionList
        // Each session's row, then its items' rows while it is expanded: rows are built as
        // they come into view.
        RowList {
            id: sessions
            objectName: "historyList"
            focus: true
            model: DisclosureRowsModel {
                id: rows
                sourceModel: root.model.historyModel
                idRole: "sessionId"
            }
            footer: Divider { width: ListView.view.width }

            delegate: Item {
                id: entry
                required property int index
                required property bool isGroup
                // The row's roles: a session's, or an item's (HistoryItemRows).
                required property var model

                objectName: isGroup ? "historySession:" + model.sessionId : "historyEntry:" + model.itemId
                width: ListView.view.width
                implicitHeight: content.implicitHeight
                activeFocusOnTab: ListView.isCurrentItem
                Accessible.role: Accessible.ListItem
                Accessible.name: isGroup ? model.name : model.path

                // Right opens a session, Left closes it (from an item's row: goes to its session);
                // Space and Return open or close it.
                Keys.onPressed: event => {
                    if (entry.isGroup && [Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter].includes(event.key)) {
                        rows.setExpanded(entry.index, !entry.model.expanded)
                        event.accepted = true
                    }
                }
                Keys.onRightPressed: rows.setExpanded(entry.index, true)
                Keys.onLeftPressed: {
                    if (entry.isGroup)
                        rows.setExpanded(entry.index, false);
                    else
                        sessions.moveCurrent(rows.groupRow(entry.index));
                }

                Loader {
                    id: content
                    width: parent.width
                    sourceComponent: entry.isGroup ? sessionRow : itemRow
                }
                FocusRing {
                    shown: entry.activeFocus
                    anchors.margins: 1
                }

                Component {
                    id: sessionRow
                    Column {
                        Divider {
                            width: parent.width
                            visible: entry.index > 0
                        }
                        Item {
                            x: 16
                            width: parent.width - 32
                            implicitHeight: sessionLabel.implicitHeight + 20

                            // A click anywhere on the label toggles the session.
                            MouseArea {
                                anchors.fill: parent
                                onClicked: rows.setExpanded(entry.index, !entry.model.expanded)
                            }
                            RowLayout {
                                id: sessionLabel
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6

                                DisclosureButton {
                                    groupId: entry.model.sessionId
                                    expanded: entry.model.expanded
                                    onClicked: rows.setExpanded(entry.index, !entry.model.expanded)
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 12
                                    Image {
                                        Layout.preferredWidth: 32
                                        Layout.preferredHeight: 32
                                        source: Symbols.fileIcon(entry.model.appPath)
                                        sourceSize.width: 64
                                        sourceSize.height: 64
                                        asynchronous: true
                                        fillMode: Image.PreserveAspectFit
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Text {
                                            objectName: "sessionName"
                                            Layout.fillWidth: true
                                            text: entry.model.name
                                            font: KorvaneTheme.textStyle("headline")
                                            color: KorvaneTheme.primary
                                            wrapMode: Text.WordWrap
                                        }
                                        Text {
                                            objectName: "sessionDate"
                                            text: entry.model.dateText
                                            font: KorvaneTheme.textStyle("caption")
                                            color: KorvaneTheme.secondary
                                        }
                                    }
                                    Text {
                                        objectName: "sessionSize"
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
                    id: itemRow
                    Item {
                        implicitHeight: outcome.implicitHeight
                        Column {
                            id: outcome
                            x: 16
                            width: parent.width - 32
                            HistoryItemRow {
                                width: parent.width
                                item: entry.model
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
