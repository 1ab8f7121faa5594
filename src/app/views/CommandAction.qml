import QtQuick
import QtQuick.Controls

// A menu command with a key equivalent of the application's: it acts from every window, the
// settings window too. The action itself holds no shortcut, which would answer in the window
// of its menu only; its menu entry shows `keys`.
Action {
    id: command
    property string keys

    readonly property Shortcut keyEquivalent: Shortcut {
        sequence: command.keys
        context: Qt.ApplicationShortcut
        enabled: command.enabled && command.keys !== ""
        onActivated: command.trigger()
    }
}
