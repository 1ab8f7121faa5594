import QtQuick
import QtQuick.Controls

// A scrolling list whose rows the keyboard reaches whatever their number. Its current row is
// its one stop in the Tab chain: a delegate binds `activeFocusOnTab` (a control its
// `focusPolicy`, Qt.TabFocus or Qt.NoFocus) to `ListView.isCurrentItem` and shows its focus
// ring while it has the active focus; a row's own controls may be further stops while the row
// is current. Up and Down move the current row a row, Page Up and Page Down a page, Home and
// End to either end, and the focus moves with it; a delegate that moves it calls
// `moveCurrent`. A click on a row, or on one of its controls, makes that row current and
// gives it the focus, so that the keys go on from there. While the list holds the focus, its
// current row is kept in view.
ListView {
    id: list

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // The keys below move the current row, and the focus with it.
    keyNavigationEnabled: false
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded; z: 2 }

    readonly property Item focusedItem: Window.activeFocusItem

    function moveCurrent(index) {
        const target = Math.max(0, Math.min(count - 1, index))
        if (target === currentIndex)
            return
        const focused = activeFocus
        // A row holding the focus cannot leave the Tab chain: the list takes the focus while the
        // current row changes, then hands it to the new one.
        if (focused && focusedItem)
            focusedItem.focus = false
        currentIndex = target
        if (focused && currentItem)
            currentItem.forceActiveFocus(Qt.TabFocusReason)
    }
    // The row under a point of the view made current, with the focus.
    function clickRow(position) {
        const row = indexAt(position.x + contentX, position.y + contentY)
        if (row < 0)
            return
        if (row !== currentIndex && activeFocus && focusedItem)
            focusedItem.focus = false
        currentIndex = row
        if (currentItem)
            currentItem.forceActiveFocus(Qt.MouseFocusReason)
    }
    // The row at the top or bottom edge of the view, by its middle.
    function rowAtEdge(bottom) {
        const row = indexAt(width / 2, bottom ? contentY + height - 1 : contentY + 1)
        return row >= 0 ? row : bottom ? count - 1 : 0
    }
    // To the last row in view; from there, a page on. Page Up the same way up.
    function movePage(down) {
        if (currentIndex === rowAtEdge(down))
            positionViewAtIndex(currentIndex, down ? ListView.Beginning : ListView.End)
        const target = rowAtEdge(down)
        moveCurrent(target !== currentIndex ? target : currentIndex + (down ? 1 : -1))
    }
    function showCurrent() {
        if (activeFocus && currentIndex >= 0)
            positionViewAtIndex(currentIndex, ListView.Contain)
    }

    Keys.onPressed: event => {
        if (count === 0)
            return
        switch (event.key) {
        case Qt.Key_Down: list.moveCurrent(list.currentIndex + 1); break
        case Qt.Key_Up: list.moveCurrent(list.currentIndex - 1); break
        case Qt.Key_PageDown: list.movePage(true); break
        case Qt.Key_PageUp: list.movePage(false); break
        case Qt.Key_Home: list.moveCurrent(0); list.positionViewAtBeginning(); break
        case Qt.Key_End: list.moveCurrent(list.count - 1); list.positionViewAtEnd(); break
        default: return
        }
        event.accepted = true
    }

    // Above the rows, below the scroll bar: a press makes the row under it current, then goes
    // on to the row and its controls.
    MouseArea {
        parent: list
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.LeftButton
        onPressed: mouse => {
            list.clickRow(Qt.point(mouse.x, mouse.y))
            mouse.accepted = false
        }
    }

    // However the focus comes into the list, or moves inside it, its row is scrolled into view.
    onFocusedItemChanged: showCurrent()
    onCurrentIndexChanged: showCurrent()
}
