import QtQuick
import Kelvarin

// One button of the Shorts page's action rail: a round 3 rem disc with its icon over a short label
// (a count or a word). Give it an objectName (the element id) and handle `clicked`.
Column {
    id: root
    property string icon
    property string label
    signal clicked()

    spacing: 0.25 * Ui.rem

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 3 * Ui.rem
        height: 3 * Ui.rem
        radius: width / 2
        color: hover.hovered ? Pal.hover : Pal.chip_bg
        Icon {
            anchors.centerIn: parent
            name: root.icon
            width: 1.5 * Ui.rem
            height: 1.5 * Ui.rem
            color: Pal.text
        }
        HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
        MouseArea {
            anchors.fill: parent
            onClicked: root.clicked()
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.label
        textFormat: Text.PlainText
        color: Pal.text
        font.pixelSize: 0.75 * Ui.rem
        font.weight: Font.Medium
    }
}
