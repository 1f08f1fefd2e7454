import QtQuick
import Kelvarin

// The window-wide layer of the hover preview: the one PreviewOverlay, exactly at the rectangle the
// previewed card's thumbnail reports (window coordinates), and nothing while there is none. The
// shell puts it over the page area:
//
//   PreviewLayer { anchors.fill: parent; z: 1 }
Item {
    id: root
    readonly property var preview: Cards.preview
    readonly property rect slot: preview && preview.slotVisible ? preview.slotRect : Qt.rect(0, 0, 0, 0)

    PreviewOverlay {
        id: overlay
        visible: root.preview !== null && root.preview.slotVisible
        preview: root.preview
        readonly property point at: root.mapFromItem(null, root.slot.x, root.slot.y)
        x: at.x
        y: at.y
        width: root.slot.width
        height: root.slot.height
    }
}
