import QtQuick
import Kelvarin

// The page's one player view, drawn over the rectangle its page's placeholder recorded. `shown`:
// the current route places the player (Watch or Shorts). The host fills the window.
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
}
