import QtQuick
import Kelvarin

// icon_button: a round 2.5 rem button with one icon; `hover` background under the pointer.
// Give it an objectName (the element id) and handle `clicked`.
Rectangle {
    id: root
    property string icon
    property color iconColor: Pal.text
    readonly property bool hovered: hover.hovered
    signal clicked(var mouse)

    implicitWidth: 2.5 * Ui.rem
    implicitHeight: 2.5 * Ui.rem
    radius: width / 2
    color: hovered ? Pal.hover : "transparent"

    Icon {
        anchors.centerIn: parent
        name: root.icon
        color: root.iconColor
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton
        onClicked: mouse => root.clicked(mouse)
    }
    KeyFocus {
        onActivated: root.clicked({button: Qt.LeftButton, modifiers: Qt.NoModifier, x: root.width / 2, y: root.height / 2})
    }
}
