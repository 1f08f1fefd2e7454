import QtQuick
import Kelvarin

// Where a page's video goes: records its rectangle in the window after each layout, so the page's
// player view is drawn over it. Draws nothing (the page's own black box shows until then).
Item {
    id: root
    objectName: "player-slot"
    function record() {
        if (!visible || width <= 0 || height <= 0 || !Window.window)
            return
        const p = mapToItem(null, 0, 0)
        PlayerSlot.place(p.x, p.y, width, height)
    }
    onWidthChanged: record()
    onHeightChanged: record()
    onVisibleChanged: record()
    Component.onCompleted: record()
    // Moves of an ancestor (scrolling, the sidebar) show up at the next frame.
    Connections {
        target: root.Window.window
        function onAfterAnimating() { root.record() }
    }
}
