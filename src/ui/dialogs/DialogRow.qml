import QtQuick
import Kelvarin

// A row of the save dialog: items side by side and centred, `hover` under the pointer; a click
// anywhere on it, or Enter or Space while it holds the keyboard focus, is its one action (`keyboard`
// tells the two apart).
Rectangle {
    id: row
    default property alias content: items.data
    signal clicked(bool keyboard)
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
        onPressed: row.clicked(false)
    }
    KeyFocus {
        id: keyFocus
        onActivated: row.clicked(true)
    }
    // Gives the row the keyboard focus (its ring), as Tab would.
    function takeKeyFocus() {
        keyFocus.forceActiveFocus(Qt.TabFocusReason)
    }
}
