pragma ComponentBehavior: Bound
import QtQuick
import Kelvarin

// The SponsorBlock statistics card's content: the title with its refresh button ("sb-refresh"),
// then "Loading your stats…", the error with "sb-retry", or the heading (with the VIP badge), four
// tiles and the notes. `stats`: {state (0 loading, 1 failed, 2 loaded), title, text, vip,
// tiles: [{value, caption}], notes: [text]}.
Column {
    id: card
    property var stats: ({})
    readonly property int state: stats.state || 0
    signal refresh()

    Item {
        width: card.width
        height: refreshButton.height + 0.5 * Ui.rem
        Text {
            anchors.left: parent.left
            anchors.right: refreshButton.left
            anchors.bottom: parent.bottom
            anchors.bottomMargin: (refreshButton.height - height) / 2
            text: card.stats.title || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Pal.text
            font.pixelSize: 0.875 * Ui.rem
            font.weight: Font.DemiBold
        }
        IconButton {
            id: refreshButton
            objectName: "sb-refresh"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            icon: "refresh-cw"
            onClicked: card.refresh()
        }
    }

    Text {
        visible: card.state === 0
        topPadding: 0.75 * Ui.rem
        bottomPadding: 0.75 * Ui.rem
        width: card.width
        text: card.stats.text || ""
        textFormat: Text.PlainText
        color: Pal.text_secondary
        font.pixelSize: 0.875 * Ui.rem
    }

    Item {
        visible: card.state === 1
        width: card.width
        height: visible ? Math.max(errorText.implicitHeight, retry.height) + 1.5 * Ui.rem : 0
        Text {
            id: errorText
            objectName: "sb-stats-error"
            anchors.left: parent.left
            anchors.right: retry.left
            anchors.rightMargin: Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            text: card.stats.text || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Pal.text_secondary
            font.pixelSize: 0.875 * Ui.rem
        }
        PillButton {
            id: retry
            objectName: "sb-retry"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "refresh-cw"
            label: "Retry"
            onClicked: card.refresh()
        }
    }

    Column {
        visible: card.state === 2
        width: card.width
        topPadding: 0.75 * Ui.rem
        bottomPadding: 0.75 * Ui.rem
        spacing: 0.75 * Ui.rem
        Row {
            spacing: 0.5 * Ui.rem
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "shield-check"
                width: Ui.rem
                height: Ui.rem
                color: Pal.accent
            }
            Text {
                objectName: "sb-stats-heading"
                anchors.verticalCenter: parent.verticalCenter
                text: card.stats.text || ""
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: 0.875 * Ui.rem
            }
            Rectangle {
                objectName: "sb-stats-vip"
                visible: card.stats.vip === true
                anchors.verticalCenter: parent.verticalCenter
                width: vip.implicitWidth + Ui.rem
                height: vip.implicitHeight + 0.25 * Ui.rem
                radius: height / 2
                color: Pal.accent
                Text {
                    id: vip
                    anchors.centerIn: parent
                    text: "VIP"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 0.75 * Ui.rem
                }
            }
        }
        Row {
            id: tiles
            width: card.width
            spacing: 0.75 * Ui.rem
            readonly property var list: card.stats.tiles || []
            Repeater {
                model: tiles.list
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "sb-tile-" + index
                    width: (tiles.width - (tiles.list.length - 1) * tiles.spacing) / Math.max(1, tiles.list.length)
                    height: tileText.implicitHeight + 2 * Ui.rem
                    radius: 0.5 * Ui.rem
                    color: Pal.bg
                    Column {
                        id: tileText
                        x: Ui.rem
                        y: Ui.rem
                        width: tile.width - 2 * Ui.rem
                        spacing: 0.25 * Ui.rem
                        Text {
                            width: parent.width
                            text: tile.modelData.value
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Pal.text
                            font.pixelSize: 1.25 * Ui.rem
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            text: tile.modelData.caption
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Pal.text_secondary
                            font.pixelSize: 0.75 * Ui.rem
                        }
                    }
                }
            }
        }
        Repeater {
            model: card.stats.notes || []
            delegate: Text {
                required property var modelData
                width: card.width
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
            }
        }
    }
}
