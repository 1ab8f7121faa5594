import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The secondary sheet: a header with the tab's title and a close button, then the tab.
Rectangle {
    id: root
    required property KorvaneViewModel model
    required property int destination
    readonly property string title: StatusTexts.destinationTitle(destination)

    objectName: "advancedSheetView"
    implicitWidth: 760
    implicitHeight: 520
    color: KorvaneTheme.windowBackground
    radius: 10

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16

            SymbolImage {
                symbol: StatusTexts.destinationSymbol(root.destination)
                size: 17
            }
            Text {
                objectName: "sheetTitle"
                text: root.title
                font: KorvaneTheme.textStyle("title3", Font.DemiBold)
                color: KorvaneTheme.primary
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: closeButton
                objectName: "closeSheetButton"
                readonly property string help: "Close " + root.title
                implicitWidth: 18
                implicitHeight: 18
                hoverEnabled: true
                Accessible.name: help
                Accessible.description: help
                ToolTip.visible: hovered
                ToolTip.text: help
                ToolTip.delay: 600
                onClicked: root.model.advancedDestination = null
                contentItem: Rectangle {
                    radius: 9
                    color: KorvaneTheme.red
                    SymbolImage {
                        anchors.centerIn: parent
                        symbol: "xmark"
                        size: 8
                        color: KorvaneTheme.opacity("white", 0.9)
                    }
                }
                FocusRing {
                    shown: closeButton.visualFocus
                    radius: 12
                }
            }
        }
        Divider {}
        Loader {
            objectName: "sheetTab"
            focus: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: root.destination === AdvancedDestinations.AdvancedDestination.settings ? 16 : 0
            sourceComponent: {
                switch (root.destination) {
                case AdvancedDestinations.AdvancedDestination.inventory: return inventory
                case AdvancedDestinations.AdvancedDestination.history: return history
                case AdvancedDestinations.AdvancedDestination.settings: return settings
                default: return leftovers
                }
            }
        }
    }

    // Qt 6.4's qmllint reports each id that a loaded component reaches; the pragma that
    // answers it (ComponentBehavior: Bound) keeps Loader from creating the component in 6.4.
    // qmllint disable unqualified
    Component { id: leftovers; LeftoversView { model: root.model } }
    Component { id: inventory; InventoryView { model: root.model } }
    Component { id: history; HistoryView { model: root.model } }
    Component { id: settings; SettingsPanelView { model: root.model } }
    // qmllint enable unqualified
}
