import QtQuick
import Korvane.Views

// Not built yet: stands in for the Leftovers screen until it lands.
PlaceholderView {
    objectName: "leftoversView"
    title: "Leftovers"
}
