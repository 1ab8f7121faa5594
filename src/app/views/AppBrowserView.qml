import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The installed applications with a search field; a click on a row, or Space or Return on
// the focused one, selects the application and scans it.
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
                    focus: true
                    Layout.fillWidth: true
                    placeholderText: "Search installed apps"
                    Accessible.name: placeholderText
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
                    color: KorvaneTheme.secondary
                    size: 13
                    implicitWidth: 16
                    implicitHeight: 16
                    focusPolicy: Qt.TabFocus
                    // The field keeps the focus: the button goes with the text.
                    onClicked: {
                        root.model.searchText = ""
                        searchField.forceActiveFocus()
                    }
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

    // Qt 6.4's qmllint reports each id that a loaded component reaches; the pragma that
    // answers it (ComponentBehavior: Bound) keeps Loader from creating the component in 6.4.
    // qmllint disable unqualified
    Component {
        id: emptyState
        AppBrowserEmptyState { model: root.model }
    }
    Component {
        id: list
        RowList {
            objectName: "appList"
            model: root.model.filteredAppsModel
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
                implicitHeight: implicitContentHeight
                focusPolicy: ListView.isCurrentItem ? Qt.TabFocus : Qt.NoFocus
                Accessible.name: name
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    root.model.selectedApp = record
                    root.model.scan(record)
                }
                contentItem: ColumnLayout {
                    spacing: 0
                    AppBrowserRow {
                        Layout.fillWidth: true
                        name: rowButton.name
                        detailText: rowButton.detailText
                        path: rowButton.path
                        sizeText: rowButton.sizeText
                        source: rowButton.source
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 76
                        implicitHeight: 1
                        color: KorvaneTheme.separator
                    }
                }
                FocusRing {
                    shown: rowButton.activeFocus
                    anchors.margins: 3
                }
            }
        }
    }
    // qmllint enable unqualified
}
