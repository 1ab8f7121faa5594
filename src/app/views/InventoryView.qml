import QtQuick
import Korvane.Views

// Not built yet: stands in for the Inventory screen until it lands.
PlaceholderView {
    objectName: "inventoryView"
    title: "Inventory"
}
