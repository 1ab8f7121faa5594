import QtQuick
import QtQuick.Controls
import Korvane.Views

// A menu of commands, at least as wide as its widest entry asks.
Menu {
    delegate: CommandMenuItem {}
    contentWidth: Math.max(0, ...Array.from(contentChildren, entry => entry.implicitWidth))
}
