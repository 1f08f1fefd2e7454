import QtQuick
import Kelvarin

// settings_toggle: a 40 × 22 px round track, the accent when on, with a white 16 px knob at its
// left (off) or right (on) end. The owner sets objectName to the switch's element id.
Rectangle {
    id: track
    property bool on: false
    signal clicked()

    implicitWidth: 40
    implicitHeight: 22
    radius: height / 2
    color: on ? Pal.accent : Pal.hover

    Rectangle {
        x: track.on ? 21 : 3
        y: 3
        width: 16
        height: 16
        radius: 8
        color: "white"
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        onClicked: track.clicked()
    }
    KeyFocus { onActivated: track.clicked() }
}
