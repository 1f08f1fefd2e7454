import QtQuick
import Kelvarin

// The wide row of result lists ("vr-{id}"; search, history): the thumbnail `thumbnailWidth` px
// wide, then the title (1.125 rem, two lines) with the overflow button ("vrm-{id}"), the
// views-and-age line, the channel chip ("vrc-{id}", avatar always shown; it opens the channel) and
// the description snippet. A click opens the video; the middle button in a background tab.
//
//   VideoRow { item: model.item; width: list.width; thumbnailWidth: 360 }
Item {
    id: root
    property var item
    property real thumbnailWidth: 360
    readonly property alias cardModel: video

    objectName: "vr-" + video.videoId
    implicitWidth: 720
    implicitHeight: Math.max(thumbnailWidth * 0.5625, texts.implicitHeight)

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

    Row {
        width: parent.width
        spacing: Ui.rem

        VideoThumbnail {
            card: video
            width: root.thumbnailWidth
            height: root.thumbnailWidth * 0.5625
        }
        Column {
            id: texts
            width: parent.width - root.thumbnailWidth - parent.spacing
            spacing: 0.25 * Ui.rem

            Row {
                width: parent.width
                spacing: 0.5 * Ui.rem
                Text {
                    width: parent.width - menu.width - parent.spacing
                    text: video.title
                    textFormat: Text.PlainText
                    color: Pal.text
                    font.pixelSize: 1.125 * Ui.rem
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                CardMenuButton {
                    id: menu
                    objectName: "vrm-" + video.videoId
                    card: video
                }
            }
            Text {
                width: parent.width
                text: video.metaLine
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
                elide: Text.ElideRight
            }
            Item {
                objectName: "vrc-" + video.videoId
                visible: video.channelName.length > 0
                width: chip.implicitWidth
                height: chip.implicitHeight + Ui.rem
                Row {
                    id: chip
                    y: 0.5 * Ui.rem
                    spacing: 0.5 * Ui.rem
                    Avatar {
                        size: 24
                        alwaysShown: true
                        url: video.channelAvatar
                        name: video.channelName
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: video.channelName
                        textFormat: Text.PlainText
                        color: chipHover.hovered ? Pal.text : Pal.text_secondary
                        font.pixelSize: 0.75 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                HoverHandler { id: chipHover }
                MouseArea {
                    anchors.fill: parent
                    onClicked: video.openChannel()
                }
                KeyFocus { onActivated: video.openChannel() }
            }
            Text {
                visible: video.descriptionSnippet.length > 0
                width: parent.width
                text: video.descriptionSnippet
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
