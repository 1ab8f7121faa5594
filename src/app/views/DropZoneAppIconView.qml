import QtQuick
import Korvane.Views

// The program's icon in the drop zone: 108 points, 118 while a drag is over the screen,
// with a soft shadow; the change eases out over 0.16 s.
Item {
    id: root
    property bool isTargeted: false
    readonly property real iconSize: isTargeted ? 118 : 108
    readonly property real shadowRadius: isTargeted ? 10 : 6
    readonly property real shadowOpacity: KorvaneTheme.isDark ? (isTargeted ? 0.46 : 0.34)
                                                              : (isTargeted ? 0.16 : 0.10)

    objectName: "dropZoneAppIcon"
    width: iconSize
    height: iconSize
    Behavior on width { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
    Behavior on height { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
    Accessible.role: Accessible.Graphic
    Accessible.name: "Korvane app icon"

    // The shadow: rings of the icon's rounded shape in black, fading outwards from the
    // offset shape, so the opacity adds up to the shadow's at its centre.
    Repeater {
        model: 5
        Rectangle {
            required property int index
            readonly property real spread: root.shadowRadius * (index + 1) / 5
            x: -spread / 2
            y: 3 - spread / 2
            width: root.width + spread
            height: root.height + spread
            radius: root.width * 0.225 + spread / 2
            color: "black"
            opacity: root.shadowOpacity / 5
        }
    }

    Image {
        id: icon
        anchors.fill: parent
        source: Symbols.appIcon()
        sourceSize: Qt.size(256, 256)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        asynchronous: true
    }
}
