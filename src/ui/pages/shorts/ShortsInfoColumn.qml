import QtQuick
import Kelvarin

// The YouTube-style layout's column left of the frame, packed at its bottom: the channel row
// ("sh-chan-yt": avatar, name, subscribers), the subscribe button ("sh-sub") when shown, the title
// in up to four lines and the counts line once the details are there.
Column {
    id: root
    property QtObject page: null
    property cardItem noChannel
    spacing: 0.75 * Ui.rem

    Item {
        objectName: "sh-chan-yt"
        width: parent.width
        height: avatar.height
        Row {
            id: chanRow
            width: parent.width
            spacing: 0.5 * Ui.rem
            Avatar {
                id: avatar
                url: root.page ? root.page.channelAvatar : ""
                name: root.page ? root.page.channelName : ""
                size: 36
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: chanRow.width - avatar.width - chanRow.spacing
                Text {
                    width: parent.width
                    text: root.page ? root.page.channelName : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Pal.text
                    font.pixelSize: 0.875 * Ui.rem
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    visible: text.length > 0
                    text: root.page ? root.page.subscribersText : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Pal.text_secondary
                    font.pixelSize: 0.75 * Ui.rem
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.page.openChannel()
        }
    }

    ChannelCardModel {
        id: channel
        item: root.page ? root.page.channelItem : root.noChannel
    }
    SubscribeButton {
        objectName: "sh-sub"
        visible: root.page !== null && root.page.showSubscribe && root.page.hasChannel
        subscribed: channel.subscribed
        onClicked: channel.toggleSubscription()
    }

    Text {
        objectName: "sh-title"
        width: parent.width
        text: root.page ? root.page.title : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        color: Pal.text
        font.pixelSize: 0.875 * Ui.rem
        font.weight: Font.Medium
    }
    Text {
        objectName: "sh-meta"
        width: parent.width
        visible: text.length > 0
        text: root.page ? root.page.metaLine : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Pal.text_secondary
        font.pixelSize: 0.75 * Ui.rem
    }
}
