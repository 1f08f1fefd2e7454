import QtQuick
import Kelvarin

// The frame of a side-column panel: rounded, bordered, 1 rem of space below; a header row of the
// panel's choosing, then its body. Wheel turns over the body stay inside it.
Item {
    id: panel
    default property alias body: bodyColumn.data
    property alias header: headerHolder.data
    property color headerColor: Pal.surface

    implicitHeight: frame.height + Ui.rem

    Rectangle {
        id: frame
        width: parent.width
        height: headerHolder.height + bodyColumn.height + 2
        radius: 0.75 * Ui.rem
        color: "transparent"
        border.width: 1
        border.color: Pal.border
        clip: true
        Rectangle {
            x: 1
            y: 1
            width: parent.width - 2
            height: headerHolder.height
            radius: 0.75 * Ui.rem
            color: panel.headerColor
        }
        Item {
            id: headerHolder
            x: 1
            y: 1
            width: parent.width - 2
            height: childrenRect.height
        }
        Column {
            id: bodyColumn
            x: 1
            y: headerHolder.height + 1
            width: parent.width - 2
        }
    }
}
