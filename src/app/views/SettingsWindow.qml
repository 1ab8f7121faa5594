import QtQuick
import Korvane.Views

// The settings window: the settings panel, 520 wide with the default padding.
Window {
    id: settingsWindow
    required property KorvaneViewModel model

    objectName: "settingsWindow"
    title: "Settings"
    color: KorvaneTheme.windowBackground
    width: 520 + 2 * 20
    minimumWidth: width
    maximumWidth: width
    height: 460

    // Each opening shows a new panel, which reads the statuses again when it appears.
    function open() {
        panelLoader.active = false
        panelLoader.active = true
        show()
        raise()
        requestActivate()
    }

    // The close-window command, and Escape.
    Shortcut {
        objectName: "closeSettingsShortcut"
        sequences: ["Ctrl+W", "Escape"]
        onActivated: settingsWindow.close()
    }

    Loader {
        id: panelLoader
        anchors.fill: parent
        anchors.margins: 20
        active: false
        // Qt 6.4's qmllint reports each id that a loaded component reaches; the pragma that
        // answers it (ComponentBehavior: Bound) keeps Loader from creating the component in 6.4.
        // qmllint disable unqualified
        sourceComponent: SettingsPanelView {
            model: settingsWindow.model
        }
        // qmllint enable unqualified
    }
}
