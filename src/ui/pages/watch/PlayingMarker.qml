import QtQuick
import Kelvarin

// The place number of a queue entry or a chapter, or the play mark for the one that plays: the
// "play" icon drawn in the text's colour (never the emoji some fonts give the ▶ character).
Item {
    id: marker
    property bool current: false
    property int number: 1
    property color color: Pal.text_secondary
    property real pixelSize: 0.75 * Ui.rem
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "marker-number"
        visible: !marker.current
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: String(marker.number)
        textFormat: Text.PlainText
        color: marker.color
        font.pixelSize: marker.pixelSize
    }
    Icon {
        objectName: "marker-playing"
        visible: marker.current
        anchors.centerIn: parent
        width: marker.pixelSize
        height: marker.pixelSize
        name: "play"
        color: marker.color
    }
}
