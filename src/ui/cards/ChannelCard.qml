import QtQuick
import Kelvarin

// The channel row of result lists ("ch-{id}"): a 136 px avatar in a 360 px box, the name, the
// handle • subscribers • videos line and two lines of description, and the subscribe button
// ("chs-{id}"). A click opens the channel (a background tab with Ctrl).
//
//   ChannelCard { item: model.item; width: list.width }
Item {
    id: root
    property var item
    readonly property alias cardModel: channel

    objectName: "ch-" + channel.channelId
    implicitWidth: 720
    implicitHeight: Math.max(136, texts.implicitHeight) + Ui.rem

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
    Row {
        y: 0.5 * Ui.rem
        width: parent.width
        spacing: Ui.rem
        Item {
            width: 360
            height: 136
            anchors.verticalCenter: parent.verticalCenter
            Avatar {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 136
                url: channel.avatar
                name: channel.name
            }
        }
        Column {
            id: texts
            width: parent.width - 360 - subscribe.width - 2 * parent.spacing
            spacing: 0.25 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                text: channel.name
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: 1.125 * Ui.rem
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: text.length > 0
                text: channel.metaLine
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: text.length > 0
                text: channel.description
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        SubscribeButton {
            id: subscribe
            objectName: "chs-" + channel.channelId
            subscribed: channel.subscribed
            anchors.verticalCenter: parent.verticalCenter
            onClicked: channel.toggleSubscription()
        }
    }
}
