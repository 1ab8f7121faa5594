import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The toolbar, the screen of the current mode and the status line; the sheet above them.
Rectangle {
    id: root
    required property KorvaneViewModel model

    // The screen of the current mode, which holds its first natural control's focus.
    readonly property Item screen: screenLoader

    objectName: "mainWindowView"
    color: KorvaneTheme.windowBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AppToolbarView {
            Layout.fillWidth: true
            model: root.model
        }
        Divider {}
        Loader {
            id: screenLoader
            objectName: "screen"
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: true
            // A new screen takes the focus, unless the sheet holds it; it gets it as the sheet closes.
            onLoaded: if (!sheet.visible) KeyboardFocus.place(screenLoader)
            sourceComponent: {
                switch (root.model.mode) {
                case KorvaneModes.KorvaneMode.apps: return appBrowser
                case KorvaneModes.KorvaneMode.results: return results
                case KorvaneModes.KorvaneMode.success: return success
                case KorvaneModes.KorvaneMode.cleanupIssues: return cleanupIssues
                default: return dropMode
                }
            }
        }
        StatusBarView {
            Layout.fillWidth: true
            model: root.model
        }
    }

    // Qt 6.4's qmllint reports each id that a loaded component reaches; the pragma that
    // answers it (ComponentBehavior: Bound) keeps Loader from creating the component in 6.4.
    // qmllint disable unqualified
    Component { id: dropMode; DropModeView { model: root.model } }
    Component { id: appBrowser; AppBrowserView { model: root.model } }
    Component { id: results; RemovalResultsView { model: root.model } }
    Component { id: success; RemovalSuccessView { model: root.model } }
    Component { id: cleanupIssues; CleanupIssuesView { model: root.model } }
    // qmllint enable unqualified

    // While the sheet shows, the window's content takes no input; the menu bar above it
    // stays in reach, so its commands work with the sheet open.
    MouseArea {
        objectName: "sheetBlocker"
        anchors.fill: parent
        visible: sheet.visible
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
        Rectangle {
            anchors.fill: parent
            color: KorvaneTheme.opacity("black", 0.25)
        }
    }

    // The sheet: shown while a destination is set; any dismissal writes null. It is not a
    // modal popup, whose input shield would also cover the menu bar.
    Popup {
        id: sheet
        objectName: "advancedSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.max(760, root.width - 60)
        height: Math.max(520, root.height - 40)
        modal: false
        dim: false
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        visible: root.model.advancedDestination !== null
        onOpened: KeyboardFocus.restore(sheet.contentItem)
        onClosed: {
            root.model.advancedDestination = null
            KeyboardFocus.restore(screenLoader)
        }
        background: Rectangle {
            color: KorvaneTheme.windowBackground
            radius: 10
            border.color: KorvaneTheme.separator
        }
        contentItem: Loader {
            focus: true
            active: sheet.visible
            // qmllint disable unqualified
            sourceComponent: AdvancedSheetView {
                model: root.model
                destination: root.model.advancedDestination ?? AdvancedDestinations.AdvancedDestination.leftovers
            }
            // qmllint enable unqualified
        }
    }
}
