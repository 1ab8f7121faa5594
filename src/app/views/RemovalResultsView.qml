import QtQuick
import Korvane.Views

// Not built yet: stands in for the Scan results screen until it lands.
PlaceholderView {
    objectName: "removalResultsView"
    title: "Scan results"
}
