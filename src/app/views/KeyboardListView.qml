import QtQuick

// A list the keyboard walks: one stop of the Tab chain whose current row holds the focus
// (a delegate sets `focus: ListView.isCurrentItem` and shows its ring while it has the
// active focus). Up and Down move to the next row, Page Up and Page Down a page, Home and
// End to the ends; the current row is kept in view, also when the focus comes back into the
// list after the list was scrolled away from it.
ListView {
    id: list

    // The rows at the top and bottom edges of the view, by their middle.
    function rowAtEdge(bottom) {
        const row = indexAt(width / 2, bottom ? contentY + height - 1 : contentY + 1);
        return row >= 0 ? row : bottom ? count - 1 : 0;
    }
    // To the last row in view; from there, a page on. Page Up the same way up.
    function pageTo(down) {
        if (currentIndex === rowAtEdge(down))
            positionViewAtIndex(currentIndex, down ? ListView.Beginning : ListView.End);
        const target = rowAtEdge(down);
        currentIndex = target !== currentIndex ? target : Math.max(0, Math.min(count - 1, currentIndex + (down ? 1 : -1)));
    }

    activeFocusOnTab: true
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    onActiveFocusChanged: {
        if (activeFocus && currentIndex >= 0)
            positionViewAtIndex(currentIndex, ListView.Contain);
    }
    onCurrentIndexChanged: {
        if (activeFocus && currentIndex >= 0)
            positionViewAtIndex(currentIndex, ListView.Contain);
    }

    Keys.onPressed: event => {
        if (count === 0)
            return;
        switch (event.key) {
        case Qt.Key_PageDown:
            pageTo(true);
            break;
        case Qt.Key_PageUp:
            pageTo(false);
            break;
        case Qt.Key_Home:
            currentIndex = 0;
            positionViewAtBeginning();
            break;
        case Qt.Key_End:
            currentIndex = count - 1;
            positionViewAtEnd();
            break;
        default:
            return;
        }
        event.accepted = true;
    }
}
