import QtQuick
import Kelvarin

// A video card's overflow button: 2 rem, round, the hover colour under the pointer. A click opens
// the video menu at the click; from the keyboard (Tab to it, then Enter or Space) at its bottom-left
// corner, with the menu's first row focused. The click never reaches the card.
Rectangle {
    id: root
    property VideoCardModel card

    implicitWidth: 2 * Ui.rem
    implicitHeight: 2 * Ui.rem
    radius: width / 2
    color: hover.hovered ? Pal.hover : "transparent"

    Icon {
        anchors.centerIn: parent
        name: "ellipsis-vertical"
        width: Ui.rem
        height: Ui.rem
        color: Pal.text
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        onClicked: mouse => {
            const at = root.mapToItem(null, mouse.x, mouse.y)
            root.card.openMenu(at.x, at.y)
        }
    }
    KeyFocus {
        onActivated: {
            const at = root.mapToItem(null, 0, root.height)
            root.card.openMenu(at.x, at.y)
        }
    }
}
