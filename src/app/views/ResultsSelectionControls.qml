import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The three selection buttons of the results screen's bottom bar.
RowLayout {
    id: root
    required property KorvaneViewModel model

    objectName: "resultsSelectionControls"
    spacing: 6

    component SmallButton: PushButton {
        id: button
        property string help
        font: KorvaneTheme.textStyle("callout")
        padding: 4
        leftPadding: 10
        rightPadding: 10
        Accessible.description: help
        ToolTip.visible: hovered
        ToolTip.text: help
        ToolTip.delay: 600
    }

    SmallButton {
        objectName: "recommendedButton"
        text: "Recommended"
        help: "Select only high-confidence items Korvane recommends removing."
        onClicked: root.model.selectDefaults()
    }
    SmallButton {
        objectName: "allButton"
        text: "All"
        help: "Select every non-protected item, including Review items."
        onClicked: root.model.selectAllRemovable()
    }
    SmallButton {
        objectName: "noneButton"
        text: "None"
        help: "Clear all selected items."
        onClicked: root.model.selectedCandidateIDs = []
    }
}
