import QtQuick
import QtQuick.Controls
import Korvane.Views

// The push button of a screen's default action (Return). Its highlighted frame is the
// default look, so the keyboard focus shows as a ring outside that frame.
Button {
    id: button

    highlighted: true
    font: KorvaneTheme.textStyle("body")

    FocusRing {
        shown: button.visualFocus
    }
}
