import QtQuick
import Kelvarin

// A playlist in a grid ("pc-{id}"; the library's playlists, mixed results): the stacked thumbnail
// at 16:9 of the card width, the title, the channel and "View full playlist". A click opens the
// playlist page.
//
//   PlaylistGridCard { item: model.item; cardWidth: grid.cardWidth }
Item {
    id: root
    property var item
    property real cardWidth: 320
    readonly property alias cardModel: playlist

    objectName: "pc-" + playlist.playlistId
    width: cardWidth
    implicitWidth: cardWidth
    implicitHeight: column.implicitHeight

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
    Column {
        id: column
        width: parent.width
        spacing: 0.75 * Ui.rem
        PlaylistThumbnail {
            width: root.cardWidth
            height: root.cardWidth * 0.5625
            source: playlist.thumbnail
            countText: playlist.videoCountText
        }
        Column {
            width: parent.width
            spacing: 0.25 * Ui.rem
            Text {
                width: parent.width
                text: playlist.title
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: Ui.rem
                font.weight: Font.DemiBold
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
                font.pixelSize: 0.875 * Ui.rem
                elide: Text.ElideRight
            }
            Text {
                text: I18n.tr("View full playlist")
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.875 * Ui.rem
            }
        }
    }
}
