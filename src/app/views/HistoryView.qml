import QtQuick
import Korvane.Views

// Not built yet: stands in for the History screen until it lands.
PlaceholderView {
    objectName: "historyView"
    title: "History"
}
