import QtQuick
import Kelvarin

// The narrow card of side lists ("cr-{id}"; the watch page's up-next and queue, the playlist
// page): a 168 × 94 thumbnail (the compact one unless DeArrow replaced it), the title, the channel
// name and the views-and-age line, and the overflow button ("crm-{id}"). A click opens the video,
// or, with overridesClick set, only emits activated() (the queue plays its entry); the middle
// button always opens the video in a background tab. `highlighted` marks the playing entry.
//
//   CompactVideoCard { item: model.item; width: parent.width; highlighted: index === page.current
//                      overridesClick: true; onActivated: page.playEntry(index) }
Rectangle {
    id: root
    property var item
    property bool highlighted: false
    property bool overridesClick: false
    readonly property alias cardModel: video
    signal activated()

    objectName: "cr-" + video.videoId
    implicitWidth: 360
    implicitHeight: Math.max(94, texts.implicitHeight) + 0.5 * Ui.rem
    radius: 0.5 * Ui.rem
    color: highlighted ? Pal.hover : (hover.hovered ? Pal.surface : "transparent")

    VideoCardModel {
        id: video
        item: root.item
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
        onHoveredChanged: video.hover(hovered)
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton
        onClicked: mouse => {
            if (mouse.button === Qt.LeftButton && root.overridesClick)
                root.activated()
            else
                video.open(mouse.button)
        }
    }
    KeyFocus {
        onActivated: {
            if (root.overridesClick)
                root.activated()
            else
                video.open(Qt.LeftButton)
        }
    }

    Row {
        x: 0.25 * Ui.rem
        y: 0.25 * Ui.rem
        width: parent.width - 0.5 * Ui.rem
        spacing: 0.5 * Ui.rem

        VideoThumbnail {
            card: video
            source: video.compactThumbnail
            radiusBase: 8
            width: 168
            height: 94
        }
        Column {
            id: texts
            width: parent.width - 168 - menu.width - 2 * parent.spacing
            spacing: 0.25 * Ui.rem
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
                width: parent.width
                text: video.channelName
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: video.metaLine
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
                elide: Text.ElideRight
            }
        }
        CardMenuButton {
            id: menu
            objectName: "crm-" + video.videoId
            card: video
        }
    }
}
