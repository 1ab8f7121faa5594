import QtQuick
import QtQuick.Controls
import Korvane.Views

// The push button of a screen's default action (Return), filled with the accent colour as
// the platform draws its default button: no frame of its own reads as focus. The keyboard
// focus shows as the ring outside it.
Button {
    id: button

    font: KorvaneTheme.textStyle("body")
    contentItem: Text {
        text: button.text
        font: button.font
        color: button.enabled ? button.palette.highlightedText : button.palette.buttonText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        objectName: "defaultButtonFace"
        implicitWidth: 80
        implicitHeight: 24
        radius: 4
        color: !button.enabled ? button.palette.button
                               : button.down ? Qt.darker(KorvaneTheme.accent, 1.2) : KorvaneTheme.accent
        border.color: button.enabled ? Qt.darker(KorvaneTheme.accent, 1.2) : button.palette.mid
    }

    FocusRing {
        shown: button.visualFocus
        radius: 7
    }
}
