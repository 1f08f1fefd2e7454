import QtQuick
import Kelvarin

// A clickable text in the link colour, underlined under the pointer; Enter or Space while it holds
// the keyboard focus clicks it too.
Text {
    id: link
    signal clicked()
    textFormat: Text.PlainText
    color: Pal.link
    font.underline: area.containsMouse

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
    KeyFocus { onActivated: link.clicked() }
}
