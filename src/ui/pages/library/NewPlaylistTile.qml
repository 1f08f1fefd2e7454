import QtQuick
import Kelvarin

// The "New playlist" tile ("lp-new"), the size of a card's thumbnail, with a dashed border; a
// click asks for the new playlist's name.
Item {
    id: root
    signal clicked()
    objectName: "lp-new"

    DashedFrame {
        anchors.fill: parent
        radius: 0.75 * Ui.rem
        color: Pal.border
        fill: hover.hovered ? Pal.surface : "transparent"
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
    Column {
        anchors.centerIn: parent
        spacing: 0.5 * Ui.rem
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "plus"
            width: 2 * Ui.rem
            height: 2 * Ui.rem
            color: Pal.text_secondary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.tr("New playlist")
            textFormat: Text.PlainText
            color: Pal.text_secondary
            font.pixelSize: 0.875 * Ui.rem
        }
    }
}
