import QtQuick
import QtQuick.Controls
import Korvane.Views

// The "Korvane" command menu; Command is Control here. There is no New command.
CommandMenu {
    id: root
    required property KorvaneViewModel model

    objectName: "commandsMenu"
    title: "Korvane"

    Action {
        objectName: "dropModeCommand"
        text: "Drop Mode"
        shortcut: "Ctrl+D"
        onTriggered: root.model.showDropMode()
    }
    Action {
        objectName: "browseAppsCommand"
        text: "Browse Apps"
        shortcut: "Ctrl+L"
        onTriggered: root.model.showAppBrowser()
    }
    Action {
        objectName: "rescanCommand"
        text: "Rescan Selected App"
        shortcut: "Ctrl+R"
        onTriggered: if (root.model.selectedApp !== null) root.model.scan(root.model.selectedApp)
    }
    Action {
        objectName: "refreshInventoryCommand"
        text: "Refresh Inventory"
        shortcut: "Ctrl+Shift+I"
        onTriggered: root.model.reload()
    }
    MenuSeparator {}
    Action {
        objectName: "leftoversCommand"
        text: "Leftovers"
        onTriggered: root.model.showAdvanced(AdvancedDestinations.AdvancedDestination.leftovers)
    }
    Action {
        objectName: "historyCommand"
        text: "History"
        onTriggered: root.model.showAdvanced(AdvancedDestinations.AdvancedDestination.history)
    }
}
