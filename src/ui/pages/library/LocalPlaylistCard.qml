import QtQuick
import Kelvarin

// A local playlist's card on the library page ("lp-{id}"): its thumbnail with the count, a clock
// (Watch later) or heart (Favorites) before a protected playlist's name, and "Local, private".
// `playlist` is {id, title, icon, countText, thumbnail}.
Item {
    id: root
    property var playlist
    property real cardWidth: 260
    signal clicked()

    objectName: "lp-" + playlist.id
    width: cardWidth
    implicitHeight: column.implicitHeight

    HoverHandler { cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton
        onClicked: root.clicked()
    }
    Column {
        id: column
        width: parent.width
        spacing: 0.5 * Ui.rem
        PlaylistThumbnail {
            width: root.cardWidth
            height: root.cardWidth * 0.5625
            source: root.playlist.thumbnail
            countText: root.playlist.countText
        }
        Row {
            width: parent.width
            spacing: 0.5 * Ui.rem
            Icon {
                visible: root.playlist.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: root.playlist.icon
                width: Ui.rem
                height: Ui.rem
                color: Pal.text_secondary
            }
            Text {
                width: parent.width - (root.playlist.icon.length > 0 ? 1.5 * Ui.rem : 0)
                text: root.playlist.title
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: Ui.rem
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
        Text {
            text: I18n.tr("Local, private")
            textFormat: Text.PlainText
            color: Pal.text_secondary
            font.pixelSize: 0.75 * Ui.rem
        }
    }
}
