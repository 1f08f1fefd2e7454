import QtQuick
import Kelvarin

// The keyboard's way into a control: put inside anything the pointer clicks, it takes its place in
// the Tab and Shift+Tab order (the order of the items, which the layouts keep in reading order),
// draws the focus ring around its parent in the accent colour while it holds the focus, and turns
// Enter, Return and Space into `activated`. A click does not give it the focus. Inside an open dialog
// or menu, Tab and Shift+Tab go round that layer's controls only (TabFocus); with `arrows` set, Up
// and Down move to the previous and next control as well (a menu's rows).
Item {
    id: root
    signal activated()
    // The ring's corners: the parent's own by default.
    property real radius: parent && parent.radius !== undefined ? parent.radius : 0
    property bool arrows: false
    // What the layers look for to tell a keyboard user's focus from the pointer's.
    readonly property bool keyboardControl: true

    anchors.fill: parent
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (TabFocus.keys(root, event)) {
            event.accepted = true
            return
        }
        if (root.arrows && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            event.accepted = true
            const forward = event.key === Qt.Key_Down
            const layer = TabFocus.top()
            if (layer && TabFocus.inside(root, layer))
                TabFocus.step(root, layer, forward)
            else
                root.nextItemInFocusChain(forward).forceActiveFocus()
            return
        }
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space) return
        event.accepted = true
        if (!event.isAutoRepeat) root.activated()
    }

    // The ring (FocusRing) is made the first time the control takes the focus, which most never
    // do, and kept from then on.
    property Item ring: null
    onActiveFocusChanged: {
        if (activeFocus && !ring)
            ring = Qt.createComponent("FocusRing.qml").createObject(root)
    }
}
