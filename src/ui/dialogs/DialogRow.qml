import QtQuick
import Kelvarin

// A row of the save dialog: items side by side and centred, `hover` under the pointer; a click
// anywhere on it is its one action.
Rectangle {
    id: row
    default property alias content: items.data
    signal clicked()
    implicitHeight: items.implicitHeight + Ui.rem
    radius: 0.375 * Ui.rem
    color: area.containsMouse ? Pal.hover : "transparent"

    Row {
        id: items
        x: 0.5 * Ui.rem
        width: parent.width - Ui.rem
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.75 * Ui.rem
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: row.clicked()
    }
}
