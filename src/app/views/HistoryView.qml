import QtQuick
import QtQuick.Controls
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
        ListView {
            objectName: "historyList"
            clip: true
            model: root.model.historyModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ExpansionState { id: sessionExpansion }

            delegate: Column {
                id: session
                required property string sessionId
                required property string name
                required property string appPath
                required property string dateText
                required property string sizeText
                required property var items

                objectName: "historySession:" + sessionId
                width: ListView.view.width

                DisclosureGroup {
                    x: 16
                    width: parent.width - 32
                    groupId: session.sessionId
                    expansion: sessionExpansion
                    label: Item {
                        implicitHeight: sessionLabel.implicitHeight + 20
                        RowLayout {
                            id: sessionLabel
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            Image {
                                Layout.preferredWidth: 32
                                Layout.preferredHeight: 32
                                source: Symbols.fileIcon(session.appPath)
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
                                    text: session.name
                                    font: KorvaneTheme.textStyle("headline")
                                    color: KorvaneTheme.primary
                                    wrapMode: Text.WordWrap
                                }
                                Text {
                                    objectName: "sessionDate"
                                    text: session.dateText
                                    font: KorvaneTheme.textStyle("caption")
                                    color: KorvaneTheme.secondary
                                }
                            }
                            Text {
                                objectName: "sessionSize"
                                text: session.sizeText
                                font: KorvaneTheme.textStyle("body")
                                color: KorvaneTheme.secondary
                            }
                        }
                    }
                    content: Column {
                        Repeater {
                            model: session.items
                            delegate: Column {
                                id: itemRow
                                required property var modelData
                                width: parent.width
                                HistoryItemRow {
                                    width: parent.width
                                    item: itemRow.modelData
                                }
                                Divider { width: parent.width }
                            }
                        }
                    }
                }
                Divider { width: parent.width }
            }
        }
    }
    // qmllint enable unqualified
}
