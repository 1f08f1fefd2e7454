import QtQuick
import Kelvarin

// The page's one player view, drawn over the rectangle its page's placeholder recorded, and above
// it the layer where the page puts what it draws over its video (PlayerSlot.overlay). `shown`: the
// current route places the player (Watch or Shorts). The host fills the window.
Item {
    id: root
    property bool shown: false
    readonly property PlayerView view: pageView

    PlayerView {
        id: pageView
        mini: false
        visible: root.shown && PlayerSlot.placed && width > 0 && height > 0
        x: PlayerSlot.x
        y: PlayerSlot.y
        width: PlayerSlot.width
        height: PlayerSlot.height
    }

    Item {
        id: overlay
        objectName: "player-slot-overlay"
        x: pageView.x
        y: pageView.y
        width: pageView.width
        height: pageView.height
        visible: pageView.visible
        Component.onCompleted: PlayerSlot.overlay = overlay
        Component.onDestruction: if (PlayerSlot.overlay === overlay) PlayerSlot.overlay = null
    }
}
