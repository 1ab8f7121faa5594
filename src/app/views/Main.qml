import QtQuick
import QtQuick.Controls
import Korvane.Views

// The main window: the commands in its menu bar, the content, and the settings window.
ApplicationWindow {
    id: window
    required property KorvaneViewModel model

    objectName: "mainWindow"
    title: "Korvane"
    minimumWidth: 820
    minimumHeight: 560
    width: 820
    height: 560
    color: KorvaneTheme.windowBackground

    menuBar: MenuBar {
        objectName: "menuBar"
        delegate: MenuBarItem {
            objectName: menu ? menu.objectName + "Title" : ""
        }
        Menu {
            objectName: "applicationMenu"
            title: "Korvane"
            delegate: CommandMenuItem {}
            Action {
                objectName: "settingsCommand"
                text: "Settings…"
                shortcut: "Ctrl+,"
                onTriggered: settingsWindow.open()
            }
            MenuSeparator {}
            // Ends the event loop as SIGTERM does.
            Action {
                objectName: "quitCommand"
                text: "Quit Korvane"
                shortcut: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        }
        KorvaneCommands {
            model: window.model
        }
    }

    ContentView {
        anchors.fill: parent
        model: window.model
    }

    SettingsWindow {
        id: settingsWindow
        model: window.model
    }
}
