import QtQuick
import Kelvarin

// The classic layout's box over the bottom of the video: the channel row ("sh-chan": avatar and
// name) and the title in up to two lines, white on the picture. Clicks elsewhere reach the video.
Column {
    id: root
    property QtObject page: null
    leftPadding: Ui.rem
    rightPadding: Ui.rem
    spacing: 0.5 * Ui.rem

    Item {
        objectName: "sh-chan"
        width: chanRow.implicitWidth
        height: chanRow.implicitHeight
        Row {
            id: chanRow
            spacing: 0.5 * Ui.rem
            Avatar {
                id: avatar
                url: root.page ? root.page.channelAvatar : ""
                name: root.page ? root.page.channelName : ""
                size: 32
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.page ? root.page.channelName : ""
                textFormat: Text.PlainText
                color: "white"
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.6)
                font.pixelSize: 0.875 * Ui.rem
                font.weight: Font.DemiBold
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.page.openChannel()
        }
    }
    Text {
        width: root.width - root.leftPadding - root.rightPadding
        text: root.page ? root.page.title : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: "white"
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.6)
        font.pixelSize: 0.875 * Ui.rem
    }
}
