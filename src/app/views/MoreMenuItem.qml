import QtQuick
import QtQuick.Controls
import Korvane.Views

// An entry of the More menu: a sheet tab's title and symbol; opens that tab.
MenuItem {
    id: item
    required property KorvaneViewModel model
    required property int destination

    objectName: "more" + text + "Item"
    text: StatusTexts.destinationTitle(destination)
    icon.source: Symbols.symbol(StatusTexts.destinationSymbol(destination),
                                 item.down || item.highlighted ? palette.highlightedText : palette.text)
    icon.color: "transparent"
    onTriggered: model.showAdvanced(destination)
}
