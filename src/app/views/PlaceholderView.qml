import QtQuick
import Korvane.Views

// A screen that is not built yet; it says so plainly.
Item {
    id: root
    property KorvaneViewModel model
    required property string title

    Text {
        anchors.centerIn: parent
        text: root.title + " (not built yet)"
        font: KorvaneTheme.textStyle("headline")
        color: KorvaneTheme.secondary
    }
}
