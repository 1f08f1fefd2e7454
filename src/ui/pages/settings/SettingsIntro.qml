import QtQuick
import Kelvarin

// An introduction across a section's card: an icon and a line of text on the accent's tint.
// `intro`: {icon, text}.
Rectangle {
    id: box
    property var intro: ({})

    implicitHeight: line.implicitHeight + 1.5 * Ui.rem
    radius: 0.5 * Ui.rem
    color: Qt.rgba(Pal.accent.r, Pal.accent.g, Pal.accent.b, 0.12)

    Row {
        id: line
        x: Ui.rem
        width: parent.width - 2 * Ui.rem
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.75 * Ui.rem
        Icon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            name: box.intro.icon || ""
            color: Pal.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: line.width - icon.width - line.spacing
            text: box.intro.text || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Pal.text
            font.pixelSize: 0.875 * Ui.rem
        }
    }
}
