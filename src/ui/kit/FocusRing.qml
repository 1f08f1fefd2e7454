import QtQuick
import Kelvarin

// The keyboard focus ring of KeyFocus (its parent): around the control in the accent colour while
// the KeyFocus holds the focus, its corners the KeyFocus's radius. KeyFocus makes it the first time
// it takes the focus.
Rectangle {
    objectName: "focus-ring"
    anchors.fill: parent
    anchors.margins: -2
    radius: parent && parent.radius > 0 ? parent.radius + 2 : 0
    color: "transparent"
    border.width: 2
    border.color: Pal.accent
    visible: parent ? parent.activeFocus : false
}
