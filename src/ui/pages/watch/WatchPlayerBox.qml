import QtQuick
import Kelvarin

// The player's place on the watch page: the one player's picture, with rounded corners and the
// ambient glow outside theater mode.
Item {
    id: box
    objectName: "w-player"
    property bool rounded: true
    readonly property bool glow: rounded && AppSettings.ambient_mode === true && PlayerHandle !== null
                                 && PlayerHandle.hasAmbientColor

    Rectangle {
        objectName: "w-glow"
        visible: box.glow
        anchors.fill: parent
        anchors.margins: -12
        radius: 0.75 * Ui.rem + 12
        color: "transparent"
        border.width: 24
        border.color: box.glow ? Qt.hsla(PlayerHandle.ambientColor.hslHue, PlayerHandle.ambientColor.hslSaturation,
                                         PlayerHandle.ambientColor.hslLightness, Pal.dark ? 0.55 : 0.35)
                               : "transparent"
        opacity: 0.6
    }
    Rectangle {
        anchors.fill: parent
        radius: box.rounded ? 0.75 * Ui.rem : 0
        color: "black"
        clip: true
        PlayerSlotPlaceholder { anchors.fill: parent }
    }
}
