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
            id: title
            // Whether the click now being handled closes the open menu.
            property bool clickCloses: false

            objectName: menu ? menu.objectName + "Title" : ""
            onClicked: clickCloses = menu.visible
            // F10 opens the first menu, as on Linux desktops.
            // The application's shortcut, so that the sheet does not hold it back; the window's own.
            Shortcut {
                sequence: "F10"
                context: Qt.ApplicationShortcut
                enabled: title.Window.active && title.menuBar !== null && title.menu === title.menuBar.menuAt(0)
                onActivated: title.triggered()
            }
            // The bar takes a menu closed under the pointer other than by a click on its title
            // (by Escape) for still open: the next click would only close it again, and a hover
            // over another title would open that one. Triggering the title again ends that.
            Connections {
                target: title.menu
                function onClosed() {
                    if (title.hovered && title.highlighted && !title.clickCloses) {
                        const focused = title.Window.activeFocusItem
                        title.triggered()
                        // The trigger takes the keyboard focus into the bar: it goes back where the menu left it.
                        title.menuBar.focus = false
                        if (focused)
                            focused.forceActiveFocus()
                    }
                    title.clickCloses = false
                    KeyboardFocus.restore(content.screen)
                }
            }
        }
        CommandMenu {
            objectName: "applicationMenu"
            title: "Korvane"
            CommandAction {
                objectName: "settingsCommand"
                text: "Settings…"
                keys: "Ctrl+,"
                onTriggered: settingsWindow.open()
            }
            MenuSeparator {}
            // Ends the event loop as SIGTERM does.
            CommandAction {
                objectName: "quitCommand"
                text: "Quit Korvane"
                keys: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        }
        KorvaneCommands {
            model: window.model
        }
    }

    ContentView {
        id: content
        anchors.fill: parent
        model: window.model
    }

    SettingsWindow {
        id: settingsWindow
        model: window.model
    }
}
