import QtQuick
import Korvane.Views

// The keyboard focus ring: an accent-coloured outline around its parent (or what it is
// anchored to instead), drawn while `shown`.
Rectangle {
    required property bool shown

    objectName: "focusRing"
    visible: shown
    anchors.fill: parent
    anchors.margins: -3
    radius: 5
    color: "transparent"
    border.width: 2
    border.color: KorvaneTheme.accent
}
