import QtQuick
import Kelvarin

// The window-wide layer of the hover preview: the one PreviewOverlay, exactly at the rectangle the
// previewed card's thumbnail reports (window coordinates), drawn only where that thumbnail can be
// seen (the card's list inside its page: never over a chip bar or the tab strip), and nothing while
// there is none. The shell puts it over the page area:
//
//   PreviewLayer { anchors.fill: parent; z: 1 }
Item {
    id: root
    readonly property var preview: Cards.preview
    readonly property bool shown: preview !== null && preview.slotVisible
    readonly property rect slot: shown ? preview.slotRect : Qt.rect(0, 0, 0, 0)
    // The layer's own place in the window.
    readonly property point origin: {
        width
        height
        return mapToItem(null, 0, 0)
    }
    // Where it may draw, in window coordinates.
    readonly property rect seen: shown && preview.clipped ? preview.clipRect
                                                          : Qt.rect(origin.x, origin.y, width, height)

    Item {
        id: seenArea
        x: root.seen.x - root.origin.x
        y: root.seen.y - root.origin.y
        width: root.seen.width
        height: root.seen.height
        clip: true
        visible: root.shown

        PreviewOverlay {
            id: overlay
            visible: root.shown
            preview: root.preview
            x: root.slot.x - root.seen.x
            y: root.slot.y - root.seen.y
            width: root.slot.width
            height: root.slot.height
        }
    }
}
