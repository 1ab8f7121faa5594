import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// A switch row of the settings form: the label, and the switch at the trailing edge. The
// switch shows the value it is given and reports clicks; it never keeps a value of its own,
// so it always shows the controller's field.
RowLayout {
    id: root
    required property string switchName
    required property string title
    required property string symbol
    required property string help
    required property bool value
    signal clicked()

    Layout.fillWidth: true

    SymbolLabel {
        Layout.fillWidth: true
        symbol: root.symbol
        title: root.title
        help: root.help
        color: root.enabled ? KorvaneTheme.primary : KorvaneTheme.secondary
    }
    Switch {
        id: control
        objectName: root.switchName
        checkable: false
        checked: root.value
        hoverEnabled: true
        Accessible.name: root.title
        Accessible.description: root.help
        ToolTip.visible: hovered
        ToolTip.text: root.help
        ToolTip.delay: 600
        onClicked: root.clicked()

        FocusRing {
            shown: control.visualFocus
            anchors.fill: control.indicator
        }
    }
}
