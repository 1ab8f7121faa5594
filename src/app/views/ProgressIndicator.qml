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
        id: ring
        implicitWidth: control.diameter
        implicitHeight: control.diameter

        Repeater {
            model: 12
            Rectangle {
                required property int index
                readonly property real spokeWidth: Math.max(2, ring.width * 0.09)
                x: (ring.width - spokeWidth) / 2
                width: spokeWidth
                height: ring.height * 0.28
                radius: spokeWidth / 2
                color: KorvaneTheme.secondary
                opacity: 0.2 + 0.8 * index / 11
                transform: Rotation {
                    origin.x: width / 2
                    origin.y: ring.height / 2
                    angle: index * 30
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
