import QtQuick
import Korvane.Views

// Not built yet: stands in for the Cleanup issues screen until it lands.
PlaceholderView {
    objectName: "cleanupIssuesView"
    title: "Cleanup issues"
}
