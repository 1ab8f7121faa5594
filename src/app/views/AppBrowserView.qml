import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The installed applications with a search field; a click on a row selects the application
// and scans it.
Item {
    id: root
    required property KorvaneViewModel model

    objectName: "appBrowserView"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            implicitHeight: searchRow.implicitHeight + 20
            radius: 8
            color: KorvaneTheme.opacity(KorvaneTheme.controlBackground, KorvaneTheme.isDark ? 0.72 : 0.86)

            FocusRing {
                shown: searchField.activeFocus
                radius: 10
            }

            RowLayout {
                id: searchRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10

                SymbolImage {
                    symbol: "magnifyingglass"
                    color: KorvaneTheme.secondary
                }
                TextField {
                    id: searchField
                    objectName: "searchField"
                    Layout.fillWidth: true
                    placeholderText: "Search installed apps"
                    text: root.model.searchText
                    onTextEdited: root.model.searchText = text
                    background: null
                    padding: 0
                    font: KorvaneTheme.textStyle("body")
                    color: KorvaneTheme.primary
                    placeholderTextColor: KorvaneTheme.secondary
                }
                SymbolButton {
                    objectName: "clearSearchButton"
                    visible: root.model.searchText !== ""
                    symbol: "xmark.circle.fill"
                    help: "Clear search"
                    size: 13
                    implicitWidth: 16
                    implicitHeight: 16
                    onClicked: root.model.searchText = ""
                }
            }
        }
        Divider {}
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.model.filteredAppsModel.count === 0 ? emptyState : list
        }
    }

    Component {
        id: emptyState
        AppBrowserEmptyState { model: root.model }
    }
    Component {
        id: list
        ListView {
            objectName: "appList"
            clip: true
            model: root.model.filteredAppsModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: AbstractButton {
                id: rowButton
                required property string appId
                required property string name
                required property string detailText
                required property string path
                required property string sizeText
                required property string source
                required property var record

                objectName: "appRow:" + appId
                width: ListView.view.width
                implicitHeight: row.implicitHeight + 1
                Accessible.name: name
                onClicked: {
                    root.model.selectedApp = record
                    root.model.scan(record)
                }
                contentItem: Item {
                    AppBrowserRow {
                        id: row
                        width: parent.width
                        name: rowButton.name
                        detailText: rowButton.detailText
                        path: rowButton.path
                        sizeText: rowButton.sizeText
                        source: rowButton.source
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 76
                        height: 1
                        color: KorvaneTheme.separator
                    }
                }
                FocusRing {
                    shown: rowButton.visualFocus
                    anchors.margins: 3
                }
            }
        }
    }
}
