pragma ComponentBehavior: Bound
import QtQuick
import Kelvarin

// A list kept in the settings, under its row: removable chips ("{key}": the text as typed and an
// "x"; a click removes it), or names each with a button ("{key}"), `emptyText` standing in for an
// empty list. `entries`: {chips, items: [{label, key}], buttonLabel, emptyText}.
Item {
    id: box
    property var entries: ({})
    readonly property var items: entries.items || []
    signal picked(int index)

    implicitHeight: (entries.chips ? chips.implicitHeight + 1.5 * Ui.rem : names.implicitHeight + Ui.rem)

    Flow {
        id: chips
        visible: box.entries.chips === true
        y: 0.75 * Ui.rem
        width: parent.width
        spacing: 0.5 * Ui.rem
        Repeater {
            model: box.entries.chips ? box.items : []
            delegate: Rectangle {
                id: chip
                required property var modelData
                required property int index
                objectName: modelData.key
                width: chipRow.implicitWidth + 1.5 * Ui.rem
                height: chipRow.implicitHeight + 0.5 * Ui.rem
                radius: height / 2
                color: chipHover.hovered ? Pal.hover : Pal.chip_bg
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 0.25 * Ui.rem
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, box.width - 3 * Ui.rem)
                        text: chip.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Pal.text
                        font.pixelSize: 0.875 * Ui.rem
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "x"
                        width: 0.75 * Ui.rem
                        height: 0.75 * Ui.rem
                        color: Pal.text_secondary
                    }
                }
                HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
                MouseArea {
                    anchors.fill: parent
                    onClicked: box.picked(chip.index)
                }
            }
        }
    }

    Column {
        id: names
        visible: box.entries.chips !== true
        y: 0.5 * Ui.rem
        width: parent.width
        Text {
            visible: box.items.length === 0
            text: box.entries.emptyText || ""
            textFormat: Text.PlainText
            color: Pal.text_secondary
            font.pixelSize: 0.75 * Ui.rem
        }
        Repeater {
            model: box.entries.chips ? [] : box.items
            delegate: Item {
                id: entry
                required property var modelData
                required property int index
                width: names.width
                height: unblock.height + 0.5 * Ui.rem
                Text {
                    anchors.left: parent.left
                    anchors.right: unblock.left
                    anchors.rightMargin: Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Pal.text
                    font.pixelSize: 0.875 * Ui.rem
                }
                PillButton {
                    id: unblock
                    objectName: entry.modelData.key
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: box.entries.buttonLabel || ""
                    onClicked: box.picked(entry.index)
                }
            }
        }
    }
}
