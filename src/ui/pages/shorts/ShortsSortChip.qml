import QtQuick
import Kelvarin

// A sort chip of the Shorts comments panel: a small pill that reacts only while its order exists
// (`active`); neither chip marks the order shown.
Rectangle {
    id: root
    property string label
    property bool active: true
    signal clicked()

    implicitHeight: text.implicitHeight + 0.5 * Ui.rem
    implicitWidth: text.implicitWidth + 1.5 * Ui.rem
    radius: height / 2
    color: hover.hovered ? Pal.hover : Pal.chip_bg

    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        color: Pal.text
        font.pixelSize: 0.75 * Ui.rem
        font.weight: Font.Medium
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        enabled: root.active
        onClicked: root.clicked()
    }
}
