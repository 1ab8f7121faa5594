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
        Menu {
            objectName: "applicationMenu"
            title: "Korvane"
            Action {
                objectName: "settingsCommand"
                text: "Settings…"
                shortcut: "Ctrl+,"
                onTriggered: settingsWindow.open()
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
