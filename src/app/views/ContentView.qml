import QtQuick
import Korvane.Views

// The main window's root: the layout, and the permission and Smart Delete refresh each
// time the content is shown (activation and opened URLs are handled by the program).
Item {
    id: root
    required property KorvaneViewModel model

    // The screen of the current mode.
    readonly property Item screen: layout.screen

    objectName: "contentView"

    MainWindowView {
        id: layout
        anchors.fill: parent
        model: root.model
    }

    Component.onCompleted: {
        model.refreshFullDiskAccessStatus()
        model.consumePendingSmartDeleteEvent()
    }
}
