import QtQuick
import QtQuick.Controls

// A scrolling list whose rows the keyboard reaches whatever their number. Its current row is
// its one stop in the Tab chain (a delegate binds `activeFocusOnTab` to
// `ListView.isCurrentItem`); Up and Down move it a row, Page Up and Page Down a page, Home and
// End to either end. The focus moves with the current row, and the focused row is kept in view.
ListView {
    id: list

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // The keys below move the current row, and the focus with it.
    keyNavigationEnabled: false
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    readonly property Item focusedItem: Window.activeFocusItem

    // The rows a page holds, at the current row's height.
    function pageRows() {
        return currentItem ? Math.max(1, Math.floor(height / currentItem.height)) : 1
    }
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

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Down: list.moveCurrent(list.currentIndex + 1); break
        case Qt.Key_Up: list.moveCurrent(list.currentIndex - 1); break
        case Qt.Key_PageDown: list.moveCurrent(list.currentIndex + list.pageRows()); break
        case Qt.Key_PageUp: list.moveCurrent(list.currentIndex - list.pageRows()); break
        case Qt.Key_Home: list.moveCurrent(0); break
        case Qt.Key_End: list.moveCurrent(list.count - 1); break
        default: return
        }
        event.accepted = true
    }

    // However the focus comes into the list, or moves inside it, its row is scrolled into view.
    onFocusedItemChanged: if (activeFocus && currentItem) positionViewAtIndex(currentIndex, ListView.Contain)
}
