import QtQuick
import Kelvarin

// A channel in a grid of mixed items ("cc-{id}"): the 104 px avatar, the name, the subscribers and
// the subscribe button ("ccs-{id}"), centred. A click opens the channel.
//
//   ChannelGridCard { item: model.item; cardWidth: grid.cardWidth }
Item {
    id: root
    property var item
    property real cardWidth: 240
    readonly property alias cardModel: channel

    objectName: "cc-" + channel.channelId
    width: cardWidth
    implicitWidth: cardWidth
    implicitHeight: column.implicitHeight + 2 * Ui.rem

    ChannelCardModel {
        id: channel
        item: root.item
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        onClicked: mouse => channel.open(mouse.button)
    }
    KeyFocus { onActivated: channel.open(Qt.LeftButton) }
    Column {
        id: column
        y: Ui.rem
        width: parent.width
        spacing: 0.5 * Ui.rem
        Avatar {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 104
            url: channel.avatar
            name: channel.name
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: channel.name
            textFormat: Text.PlainText
            color: Pal.text
            font.pixelSize: Ui.rem
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            text: channel.subscribersText
            textFormat: Text.PlainText
            color: Pal.text_secondary
            font.pixelSize: 0.75 * Ui.rem
            elide: Text.ElideRight
        }
        SubscribeButton {
            objectName: "ccs-" + channel.channelId
            anchors.horizontalCenter: parent.horizontalCenter
            subscribed: channel.subscribed
            onClicked: channel.toggleSubscription()
        }
    }
}
