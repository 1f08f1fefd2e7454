import QtQuick
import Kelvarin

// The keyboard's way into a control: put inside anything the pointer clicks, it takes its place in
// the Tab and Shift+Tab order (the order of the items, which the layouts keep in reading order),
// draws the focus ring around its parent in the accent colour while it holds the focus, and turns
// Enter, Return and Space into `activated`. A click does not give it the focus.
Item {
    id: root
    signal activated()
    // The ring's corners: the parent's own by default.
    property real radius: parent && parent.radius !== undefined ? parent.radius : 0

    anchors.fill: parent
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space) return
        event.accepted = true
        if (!event.isAutoRepeat) root.activated()
    }

    Rectangle {
        objectName: "focus-ring"
        anchors.fill: parent
        anchors.margins: -2
        radius: root.radius > 0 ? root.radius + 2 : 0
        color: "transparent"
        border.width: 2
        border.color: Pal.accent
        visible: root.activeFocus
    }
}
