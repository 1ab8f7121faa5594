import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The title bar: the title centred, the Home, Browse and More controls at the trailing edge,
// and the busy indicator over the leading edge.
Rectangle {
    id: root
    required property KorvaneViewModel model

    objectName: "appToolbar"
    implicitHeight: 56
    color: KorvaneTheme.windowBackground

    Text {
        anchors.centerIn: parent
        text: "Korvane"
        font: KorvaneTheme.textStyle("title3", Font.DemiBold)
        color: KorvaneTheme.primary
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18

        Item { Layout.fillWidth: true }
        SymbolButton {
            objectName: "homeButton"
            symbol: "house.fill"
            help: "Home"
            onClicked: root.model.showDropMode()
        }
        SymbolButton {
            objectName: "browseButton"
            symbol: "list.bullet.rectangle"
            help: "Browse installed apps"
            onClicked: root.model.showAppBrowser()
        }
        SymbolButton {
            id: moreButton
            objectName: "moreButton"
            symbol: "ellipsis.circle.fill"
            help: "More"
            onClicked: moreMenu.open()

            Menu {
                id: moreMenu
                objectName: "moreMenu"
                y: moreButton.height
                onClosed: KeyboardFocus.restore(moreButton)
                MoreMenuItem { destination: AdvancedDestinations.AdvancedDestination.leftovers; model: root.model }
                MoreMenuItem { destination: AdvancedDestinations.AdvancedDestination.inventory; model: root.model }
                MoreMenuItem { destination: AdvancedDestinations.AdvancedDestination.history; model: root.model }
                MenuSeparator {}
                MoreMenuItem { destination: AdvancedDestinations.AdvancedDestination.settings; model: root.model }
            }
        }
    }

    ProgressIndicator {
        objectName: "busyIndicator"
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        controlSize: "small"
        visible: root.model.isBusy
    }
}
