import QtQuick
import Kelvarin

// A text link button of the pop-over: the label (through tr) at 0.875 rem, fully rounded.
Rectangle {
    id: button
    property string label
    property color textColor: Pal.link
    property color hoverColor: Pal.hover
    signal clicked()

    implicitWidth: caption.implicitWidth + 1.5 * Ui.rem
    implicitHeight: caption.implicitHeight + 0.75 * Ui.rem
    radius: height / 2
    color: area.containsMouse ? hoverColor : "transparent"

    Text {
        id: caption
        anchors.centerIn: parent
        text: I18n.tr(button.label)
        color: button.textColor
        font.pixelSize: 0.875 * Ui.rem
        font.weight: Font.Medium
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    KeyFocus { onActivated: button.clicked() }
}
