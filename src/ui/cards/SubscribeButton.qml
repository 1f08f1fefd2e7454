import QtQuick
import Kelvarin

// The subscribe pill: "Subscribed" with the bell on the chip colour (the hover colour under the
// pointer) while followed, else "Subscribe" inverted. A press stops here, so the card or row under
// it does not react. Its owner runs the click flow (Subscribe.h):
//
//   SubscribeButton { objectName: "chs-" + channel.channelId; subscribed: channel.subscribed
//                     onClicked: channel.toggleSubscription() }
Rectangle {
    id: root
    property bool subscribed: false
    signal clicked()

    implicitHeight: 2.25 * Ui.rem
    implicitWidth: row.implicitWidth + 2 * Ui.rem
    radius: height / 2
    color: subscribed ? (hover.hovered ? Pal.hover : Pal.chip_bg) : Pal.chip_active_bg

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0.5 * Ui.rem
        Icon {
            visible: root.subscribed
            name: "bell"
            width: Ui.rem
            height: Ui.rem
            color: Pal.text
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.subscribed ? I18n.tr("Subscribed") : I18n.tr("Subscribe")
            textFormat: Text.PlainText
            color: root.subscribed ? Pal.text : Pal.chip_active_text
            font.pixelSize: 0.875 * Ui.rem
            font.weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
    KeyFocus { onActivated: root.clicked() }
}
