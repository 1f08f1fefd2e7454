import QtQuick
import Kelvarin

// A video's thumbnail box: the image (the card's title and thumbnail choice), the place the hover
// preview appears, the LIVE / UPCOMING / SHORTS / duration badge and the watched bar. The corner
// radius is the thumb_radius setting scaled by radiusBase / 12. The cards size it:
//
//   VideoThumbnail { card: card; width: 320; height: 180 }
Rectangle {
    id: root
    property VideoCardModel card
    property string source: card ? card.thumbnail : ""
    property real radiusBase: 12

    radius: (AppSettings.thumb_radius || 0) * radiusBase / 12
    color: Pal.surface

    DataImage {
        anchors.fill: parent
        visible: root.source.length > 0
        source: root.source
        fit: DataImage.Cover
        radius: root.radius
    }
    PreviewBounds {
        anchors.fill: parent
        videoId: root.card ? root.card.videoId : ""
    }
    Rectangle {
        objectName: "badge"
        visible: root.card !== null && root.card.badgeKind !== 0
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 0.25 * Ui.rem
        width: badgeText.implicitWidth + 0.5 * Ui.rem
        height: badgeText.implicitHeight
        radius: 0.25 * Ui.rem
        color: root.card && root.card.badgeLive ? Qt.hsla(0, 1, 0.4, 1) : Qt.hsla(0, 0, 0, 0.8)
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: root.card ? root.card.badgeText : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 0.75 * Ui.rem
            font.weight: Font.DemiBold
        }
    }
    WatchedBar {
        objectName: "watched"
        anchors.fill: parent
        visible: root.card !== null && root.card.watched > 0
        fraction: root.card ? root.card.watched : 0
        radius: root.radius
        fillColor: Pal.accent
    }
}
