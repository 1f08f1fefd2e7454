import QtQuick
import Kelvarin

// A compact video row of the side column: thumbnail with its duration, title, channel and counts.
Rectangle {
    id: card
    property var video: ({})
    property bool highlighted: false
    signal clicked()
    objectName: "rv-" + (video.id || "")
    height: 94 + 0.5 * Ui.rem
    radius: 0.5 * Ui.rem
    color: highlighted || area.containsMouse ? Pal.hover : "transparent"

    Row {
        x: 0.25 * Ui.rem
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.5 * Ui.rem
        Item {
            width: 168
            height: 94
            DataImage {
                anchors.fill: parent
                source: card.video.thumbnail || ""
                fit: DataImage.Cover
                radius: 0.5 * Ui.rem
                placeholderColor: Pal.chip_bg
                fallbackColor: Pal.chip_bg
            }
            Rectangle {
                visible: (card.video.durationText || "").length > 0 || card.video.isLive === true
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 4
                width: duration.implicitWidth + 8
                height: duration.implicitHeight + 2
                radius: 4
                color: card.video.isLive ? "#CC0000" : "#CC000000"
                Text {
                    id: duration
                    anchors.centerIn: parent
                    text: card.video.isLive ? I18n.tr("LIVE") : (card.video.durationText || "")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 0.75 * Ui.rem
                    font.weight: Font.Medium
                }
            }
        }
        Column {
            width: card.width - 168 - 1.25 * Ui.rem
            spacing: 0.25 * Ui.rem
            Text {
                width: parent.width
                text: card.video.title || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Pal.text
                font.pixelSize: 0.875 * Ui.rem
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                text: card.video.channelName || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
            }
            Text {
                width: parent.width
                visible: text.length > 0
                text: [card.video.viewsText || "", card.video.publishedText || ""].filter(s => s.length > 0).join(" • ")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
            }
        }
    }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: card.clicked() }
}
