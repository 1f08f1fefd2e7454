import QtQuick
import Kelvarin

// A settings row's progress: a label over a thin rounded bar, 180 px wide, filled to `fraction`
// (0 to 1). A negative fraction is work whose share is not known: a short piece of the bar moves
// back and forth while it runs.
Column {
    id: root
    property string label
    property real fraction: 0

    width: 180
    spacing: 0.25 * Ui.rem

    Text {
        objectName: root.objectName + "-label"
        width: parent.width
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Pal.text_secondary
        font.pixelSize: 0.875 * Ui.rem
    }

    Rectangle {
        id: track
        width: parent.width
        height: 4
        radius: height / 2
        color: Pal.hover
        clip: true

        Rectangle {
            id: fill
            readonly property bool unknown: root.fraction < 0
            height: parent.height
            radius: height / 2
            color: Pal.accent
            width: unknown ? parent.width / 3 : parent.width * Math.min(1, root.fraction)

            SequentialAnimation on x {
                running: fill.unknown && root.visible
                loops: Animation.Infinite
                NumberAnimation { from: 0; to: track.width - fill.width; duration: 900; easing.type: Easing.InOutQuad }
                NumberAnimation { from: track.width - fill.width; to: 0; duration: 900; easing.type: Easing.InOutQuad }
            }
        }
    }
}
