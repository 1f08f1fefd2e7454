pragma ComponentBehavior: Bound
import QtQuick
import Kelvarin

// The accent colour swatches "accent-{name}": 28 px rings, the stored colour's ringed in the text
// colour and checked. `swatches`: [{name, color, selected}].
Row {
    id: swatchRow
    property var swatches: []
    signal picked(int index)

    spacing: 0.5 * Ui.rem

    Repeater {
        model: swatchRow.swatches
        delegate: Rectangle {
            id: swatch
            required property int index
            required property var modelData
            objectName: "accent-" + modelData.name
            width: 28
            height: 28
            radius: 14
            color: "transparent"
            border.width: 2
            border.color: modelData.selected ? Pal.text : "transparent"

            Rectangle {
                anchors.fill: parent
                anchors.margins: 5
                radius: width / 2
                color: swatch.modelData.color
                Icon {
                    visible: swatch.modelData.selected
                    anchors.centerIn: parent
                    name: "check"
                    width: 0.75 * Ui.rem
                    height: 0.75 * Ui.rem
                    color: "white"
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            MouseArea {
                anchors.fill: parent
                onClicked: swatchRow.picked(swatch.index)
            }
            KeyFocus { onActivated: swatchRow.picked(swatch.index) }
        }
    }
}
