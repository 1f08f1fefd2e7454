pragma ComponentBehavior: Bound
import QtQuick
import Kelvarin

// The segmented form of settings_choice: one segment "{id}-{index}" per option, the selected one in
// the accent with white text. `entries`: [{label (translated), selected}].
Rectangle {
    id: box
    property string choiceId
    property var entries: []
    signal picked(int index)

    implicitWidth: segments.implicitWidth + 6
    implicitHeight: segments.implicitHeight + 6
    radius: 0.5 * Ui.rem
    color: Pal.chip_bg

    Row {
        id: segments
        x: 3
        y: 3
        spacing: 2
        Repeater {
            model: box.entries
            delegate: Rectangle {
                id: segment
                required property int index
                required property var modelData
                objectName: box.choiceId + "-" + index
                implicitWidth: label.implicitWidth + 1.5 * Ui.rem
                height: 28
                radius: 0.375 * Ui.rem
                color: modelData.selected ? Pal.accent : (hover.hovered ? Pal.hover : "transparent")

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData.label
                    textFormat: Text.PlainText
                    color: segment.modelData.selected ? "white" : Pal.text
                    font.pixelSize: 0.875 * Ui.rem
                    font.weight: segment.modelData.selected ? Font.Medium : Font.Normal
                }
                HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                MouseArea {
                    anchors.fill: parent
                    onClicked: box.picked(segment.index)
                }
                KeyFocus { onActivated: box.picked(segment.index) }
            }
        }
    }
}
