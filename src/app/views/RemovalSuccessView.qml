import QtQuick
import Korvane.Views

// Not built yet: stands in for the Cleanup result screen until it lands.
PlaceholderView {
    objectName: "removalSuccessView"
    title: "Cleanup result"
}
