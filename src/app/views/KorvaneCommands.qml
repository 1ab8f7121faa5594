import QtQuick
import QtQuick.Controls
import Korvane.Views

// The "Korvane" command menu; Command is Control here. There is no New command.
CommandMenu {
    id: root
    required property KorvaneViewModel model

    objectName: "commandsMenu"
    title: "Korvane"

    CommandAction {
        objectName: "dropModeCommand"
        text: "Drop Mode"
        keys: "Ctrl+D"
        onTriggered: root.model.showDropMode()
    }
    CommandAction {
        objectName: "browseAppsCommand"
        text: "Browse Apps"
        keys: "Ctrl+L"
        onTriggered: root.model.showAppBrowser()
    }
    CommandAction {
        objectName: "rescanCommand"
        text: "Rescan Selected App"
        keys: "Ctrl+R"
        onTriggered: if (root.model.selectedApp !== null) root.model.scan(root.model.selectedApp)
    }
    CommandAction {
        objectName: "refreshInventoryCommand"
        text: "Refresh Inventory"
        keys: "Ctrl+Shift+I"
        onTriggered: root.model.reload()
    }
    MenuSeparator {}
    CommandAction {
        objectName: "leftoversCommand"
        text: "Leftovers"
        onTriggered: root.model.showAdvanced(AdvancedDestinations.AdvancedDestination.leftovers)
    }
    CommandAction {
        objectName: "historyCommand"
        text: "History"
        onTriggered: root.model.showAdvanced(AdvancedDestinations.AdvancedDestination.history)
    }
}
