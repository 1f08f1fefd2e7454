import QtQuick
import Kelvarin

// A round avatar: the picture at `source`, or the first letter of `name` on a tinted disc while it
// has none or it failed.
Item {
    id: avatar
    property string name
    property string source
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Pal.chip_bg
        Text {
            anchors.centerIn: parent
            text: avatar.name.length > 0 ? avatar.name.charAt(0).toUpperCase() : ""
            textFormat: Text.PlainText
            color: Pal.text
            font.pixelSize: avatar.size * 0.45
            font.weight: Font.DemiBold
        }
    }
}
