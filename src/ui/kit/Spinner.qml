import QtQuick
import Kelvarin

// spinner: a "loader-circle" turning once every 0.9 s, centred with 2 rem above and below.
Item {
    property alias running: spin.running
    width: parent ? parent.width : implicitWidth
    implicitWidth: 2 * Ui.rem
    implicitHeight: 6 * Ui.rem

    Icon {
        id: icon
        objectName: "spin"
        anchors.centerIn: parent
        name: "loader-circle"
        width: 2 * Ui.rem
        height: 2 * Ui.rem
        color: Pal.text_secondary
        RotationAnimation on rotation {
            id: spin
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: icon.visible
        }
    }
}
