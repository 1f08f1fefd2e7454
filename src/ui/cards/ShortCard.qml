import QtQuick
import Kelvarin

// The card of a short ("sc-{id}"): a 9:16 thumbnail, the title and the views, and the overflow
// button ("sm-{id}"). A click opens the Shorts page at the short (the watch page when shorts play in
// the player); the middle button opens that in a background tab. No hover preview. Grids give a
// short at most 240 px (ItemCard does that); shelves place it directly:
//
//   ShortCard { item: model.item; cardWidth: 200 }
Item {
    id: root
    property var item
    property real cardWidth: 200
    readonly property alias cardModel: video

    objectName: "sc-" + video.videoId
    width: cardWidth
    implicitWidth: cardWidth
    implicitHeight: column.implicitHeight

    VideoCardModel {
        id: video
        item: root.item
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton
        onClicked: mouse => video.openShort(mouse.button)
    }
    KeyFocus { onActivated: video.openShort(Qt.LeftButton) }

    Column {
        id: column
        width: parent.width
        spacing: 0.5 * Ui.rem

        VideoThumbnail {
            card: video
            width: root.cardWidth
            height: root.cardWidth * 1.7777778
        }
        Row {
            width: parent.width
            spacing: 0.25 * Ui.rem
            Column {
                width: parent.width - menu.width - parent.spacing
                Text {
                    width: parent.width
                    text: video.title
                    textFormat: Text.PlainText
                    color: Pal.text
                    font.pixelSize: 0.875 * Ui.rem
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    visible: video.viewsText.length > 0
                    width: parent.width
                    text: video.viewsText
                    textFormat: Text.PlainText
                    color: Pal.text_secondary
                    font.pixelSize: 0.75 * Ui.rem
                    elide: Text.ElideRight
                }
            }
            CardMenuButton {
                id: menu
                objectName: "sm-" + video.videoId
                card: video
            }
        }
    }
}
