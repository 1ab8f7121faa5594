import QtQuick
import QtQuick.Layouts
import Korvane.Views

// A horizontal separator line.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: KorvaneTheme.separator
}
