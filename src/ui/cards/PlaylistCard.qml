import QtQuick
import Kelvarin

// The playlist row of result lists ("pr-{id}"): the 360 × 202 stacked thumbnail, the title, the
// channel and "View full playlist". A click opens the playlist page.
//
//   PlaylistCard { item: model.item; width: list.width }
Item {
    id: root
    property var item
    readonly property alias cardModel: playlist

    objectName: "pr-" + playlist.playlistId
    implicitWidth: 720
    implicitHeight: Math.max(202, texts.implicitHeight)

    PlaylistCardModel {
        id: playlist
        item: root.item
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        onClicked: mouse => playlist.open(mouse.button)
    }
    KeyFocus { onActivated: playlist.open(Qt.LeftButton) }
    Row {
        width: parent.width
        spacing: Ui.rem
        PlaylistThumbnail {
            width: 360
            height: 202
            source: playlist.thumbnail
            countText: playlist.videoCountText
        }
        Column {
            id: texts
            width: parent.width - 360 - parent.spacing
            spacing: 0.25 * Ui.rem
            Text {
                width: parent.width
                text: playlist.title
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: 1.125 * Ui.rem
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: text.length > 0
                text: playlist.channelName
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
                elide: Text.ElideRight
            }
            Text {
                text: I18n.tr("View full playlist")
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
                font.weight: Font.Medium
            }
        }
    }
}
