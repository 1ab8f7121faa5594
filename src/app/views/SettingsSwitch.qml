import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// A switch of the settings form: it shows the value it is given and reports clicks; it
// never keeps a value of its own, so the switch always shows the controller's field.
Switch {
    id: root
    required property string title
    required property string symbol
    required property string help
    required property bool value

    Layout.fillWidth: true
    checkable: false
    checked: value
    text: title
    hoverEnabled: true
    Accessible.name: title
    Accessible.description: help
    ToolTip.visible: hovered
    ToolTip.text: help
    ToolTip.delay: 600
    font: KorvaneTheme.textStyle("body")

    contentItem: Item {
        implicitWidth: label.implicitWidth + label.x
        implicitHeight: label.implicitHeight
        SymbolLabel {
            id: label
            x: root.indicator.width + root.spacing
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.symbol
            title: root.title
            color: root.enabled ? KorvaneTheme.primary : KorvaneTheme.secondary
        }
    }
}
