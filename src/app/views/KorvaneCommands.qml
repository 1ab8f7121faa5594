import QtQuick
import QtQuick.Controls
import Korvane.Views

// The "Korvane" command menu; Command is Control here. There is no New command.
Menu {
    required property KorvaneViewModel model

    objectName: "commandsMenu"
    title: "Korvane"
    delegate: CommandMenuItem {}

    Action {
        objectName: "dropModeCommand"
        text: "Drop Mode"
        shortcut: "Ctrl+D"
        onTriggered: model.showDropMode()
    }
    Action {
        objectName: "browseAppsCommand"
        text: "Browse Apps"
        shortcut: "Ctrl+L"
        onTriggered: model.showAppBrowser()
    }
    Action {
        objectName: "rescanCommand"
        text: "Rescan Selected App"
        shortcut: "Ctrl+R"
        onTriggered: if (model.selectedApp !== null) model.scan(model.selectedApp)
    }
    Action {
        objectName: "refreshInventoryCommand"
        text: "Refresh Inventory"
        shortcut: "Ctrl+Shift+I"
        onTriggered: model.reload()
    }
    MenuSeparator {}
    Action {
        objectName: "leftoversCommand"
        text: "Leftovers"
        onTriggered: model.showAdvanced(AdvancedDestinations.AdvancedDestination.leftovers)
    }
    Action {
        objectName: "historyCommand"
        text: "History"
        onTriggered: model.showAdvanced(AdvancedDestinations.AdvancedDestination.history)
    }
}
