import QtQuick
import Korvane.Views

// The program's icon in the drop zone: 108 points, 118 while a drag is over the screen,
// with a soft shadow; the change eases out over 0.16 s.
Item {
    id: root
    property bool isTargeted: false
    readonly property real iconSize: isTargeted ? 118 : 108
    readonly property real shadowOpacity: KorvaneTheme.isDark ? (isTargeted ? 0.46 : 0.34)
                                                              : (isTargeted ? 0.16 : 0.10)

    objectName: "dropZoneAppIcon"
    width: iconSize
    height: iconSize
    Behavior on width { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
    Behavior on height { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
    Accessible.role: Accessible.Graphic
    Accessible.name: "Korvane app icon"

    // The shadow: the icon's own shape, blurred, drawn in black below it.
    Canvas {
        id: shadow
        anchors.centerIn: parent
        width: parent.width + 40
        height: parent.height + 40
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!isImageLoaded(icon.source))
                return
            ctx.shadowColor = Qt.rgba(0, 0, 0, root.shadowOpacity)
            ctx.shadowBlur = root.isTargeted ? 10 : 6
            ctx.shadowOffsetY = 3
            ctx.drawImage(icon.source, 20, 20, root.width, root.height)
        }
        onImageLoaded: requestPaint()
        Component.onCompleted: loadImage(icon.source)
        Connections {
            target: root
            function onWidthChanged() { shadow.requestPaint() }
            function onShadowOpacityChanged() { shadow.requestPaint() }
        }
    }

    Image {
        id: icon
        anchors.fill: parent
        source: Symbols.appIcon()
        sourceSize.width: 256
        sourceSize.height: 256
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        asynchronous: true
    }
}
