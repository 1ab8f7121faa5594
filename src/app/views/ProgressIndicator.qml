import QtQuick
import QtQuick.Controls
import Korvane.Views

// An indeterminate progress indicator at a control size: a ring of spokes that turns.
BusyIndicator {
    id: control
    // "small", "regular" or "large".
    property string controlSize: "regular"
    readonly property int diameter: controlSize === "small" ? 16 : controlSize === "large" ? 48 : 32

    implicitWidth: diameter
    implicitHeight: diameter
    padding: 0
    running: visible

    contentItem: Item {
        implicitWidth: control.diameter
        implicitHeight: control.diameter

        // Twelve spokes round the centre, fading towards the leading one.
        Repeater {
            model: 12
            Item {
                required property int index
                width: parent.width
                height: parent.height
                rotation: index * 30
                opacity: 0.2 + 0.8 * index / 11
                Rectangle {
                    x: (parent.width - width) / 2
                    width: Math.max(2, parent.width * 0.09)
                    height: parent.height * 0.28
                    radius: width / 2
                    color: KorvaneTheme.secondary
                }
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: control.running
        }
    }
}
