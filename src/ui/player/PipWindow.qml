import QtQuick
import QtQuick.Window
import Kelvarin

// The picture-in-picture window: frameless, above the other windows, no taskbar button; its own
// player view fills it, and a bar to move and close it shows while the pointer is over it.
Window {
    id: window
    width: 480
    height: 270
    minimumWidth: 256
    minimumHeight: 144
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.Tool
    color: "black"
    title: "Kelvarin"

    Item {
        id: root
        objectName: "pip"
        anchors.fill: parent

        HoverHandler { id: pipHover }

        PlayerView {
            anchors.fill: parent
            inPip: true
        }

        Item {
            objectName: "pip-bar"
            width: parent.width
            height: 32
            visible: pipHover.hovered
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.6) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            MouseArea {
                objectName: "pip-drag"
                width: parent.width - 32
                height: parent.height
                onPressed: window.startSystemMove()
            }
            Rectangle {
                objectName: "pip-close"
                x: parent.width - 32
                width: 32
                height: 32
                color: closeHover.hovered ? Qt.rgba(1, 1, 1, 0.15) : "transparent"
                Icon { anchors.centerIn: parent; name: "x"; width: Ui.rem; height: Ui.rem; color: "white" }
                HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
                MouseArea { anchors.fill: parent; onClicked: PlayerSlot.closePip() }
            }
        }
    }
}
