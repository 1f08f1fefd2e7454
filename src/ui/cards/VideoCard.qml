import QtQuick
import Kelvarin

// The grid card of a video ("vc-{id}"): the 16:9 thumbnail, then the channel avatar ("va-{id}"),
// the title (two lines at most), the channel name ("vn-{id}") and the views-and-age line, and the
// overflow button ("vm-{id}"). A click opens the video (a background tab with Ctrl or the middle
// button); the avatar and the name open the channel; resting on it starts the hover preview.
// Grids place it through ItemCard, which gives a short its ShortCard instead:
//
//   VideoCard { item: model.item; cardWidth: grid.cardWidth; showChannel: true }
Item {
    id: root
    property var item
    property real cardWidth: 320
    property bool showChannel: true
    readonly property alias cardModel: video
    readonly property bool avatarShown: showChannel && AppSettings.hide_channel_avatars !== true

    objectName: "vc-" + video.videoId
    width: cardWidth
    implicitWidth: cardWidth
    implicitHeight: column.implicitHeight

    VideoCardModel {
        id: video
        item: root.item
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
        onHoveredChanged: video.hover(hovered)
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton
        onClicked: mouse => video.open(mouse.button)
    }
    KeyFocus { onActivated: video.open(Qt.LeftButton) }

    Column {
        id: column
        width: parent.width
        spacing: 0.75 * Ui.rem

        VideoThumbnail {
            card: video
            width: root.cardWidth
            height: root.cardWidth * 0.5625
        }
        Row {
            width: parent.width
            spacing: 0.75 * Ui.rem

            Avatar {
                objectName: "va-" + video.videoId
                visible: root.avatarShown
                size: 36
                url: video.channelAvatar
                name: video.channelName
                MouseArea {
                    anchors.fill: parent
                    onClicked: video.openChannel()
                }
                KeyFocus { onActivated: video.openChannel() }
            }
            Column {
                width: parent.width - menu.width - (root.avatarShown ? 36 + parent.spacing : 0) - parent.spacing
                spacing: 0.25 * Ui.rem
                Text {
                    objectName: "vt-" + video.videoId
                    width: parent.width
                    text: video.title
                    textFormat: Text.PlainText
                    color: Pal.text
                    font.pixelSize: Ui.rem
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "vn-" + video.videoId
                    visible: root.showChannel && video.channelName.length > 0
                    width: Math.min(implicitWidth, parent.width)
                    text: video.channelName
                    textFormat: Text.PlainText
                    color: nameHover.hovered ? Pal.text : Pal.text_secondary
                    font.pixelSize: 0.875 * Ui.rem
                    elide: Text.ElideRight
                    HoverHandler { id: nameHover }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: video.openChannel()
                    }
                    KeyFocus { onActivated: video.openChannel() }
                }
                Text {
                    objectName: "vmeta-" + video.videoId
                    width: parent.width
                    text: video.metaLine
                    textFormat: Text.PlainText
                    color: Pal.text_secondary
                    font.pixelSize: 0.875 * Ui.rem
                    elide: Text.ElideRight
                }
            }
            CardMenuButton {
                id: menu
                objectName: "vm-" + video.videoId
                card: video
            }
        }
    }
}
