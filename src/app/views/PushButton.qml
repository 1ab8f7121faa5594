import QtQuick
import QtQuick.Controls
import Korvane.Views

// A plain push button. The style's own focus frame is too faint on the light window, so the
// keyboard focus also shows as the ring outside the button.
Button {
    id: button

    FocusRing {
        shown: button.visualFocus
        radius: 6
    }
}
