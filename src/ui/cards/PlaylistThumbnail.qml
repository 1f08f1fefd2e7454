import QtQuick
import Kelvarin

// A playlist's thumbnail as a stack: a strip in the hover colour shows above the image box, which
// holds the image (or only the surface colour without one) and, always, the count badge with the
// "list-video" icon and the video count.
//
//   PlaylistThumbnail { source: playlist.thumbnail; countText: playlist.videoCountText
//                       width: 360; height: 202 }
Item {
    id: root
    property string source
    property string countText

    Rectangle {
        x: 12
        width: parent.width - 24
        height: Ui.rem
        radius: 0.5 * Ui.rem
        color: Pal.hover
    }
    Rectangle {
        id: box
        y: 0.5 * Ui.rem
        width: parent.width
        height: parent.height - 0.5 * Ui.rem
        radius: 0.75 * Ui.rem
        color: Pal.surface
        DataImage {
            anchors.fill: parent
            visible: root.source.length > 0
            source: root.source
            fit: DataImage.Cover
            radius: box.radius
        }
        Rectangle {
            objectName: "playlist-count"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 0.25 * Ui.rem
            width: count.implicitWidth + 0.5 * Ui.rem
            height: count.implicitHeight
            radius: 0.25 * Ui.rem
            color: Qt.hsla(0, 0, 0, 0.8)
            Row {
                id: count
                anchors.centerIn: parent
                spacing: root.countText.length > 0 ? 0.25 * Ui.rem : 0
                Icon {
                    name: "list-video"
                    width: 0.75 * Ui.rem
                    height: 0.75 * Ui.rem
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: root.countText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 0.75 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
