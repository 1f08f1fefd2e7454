import QtQuick
import Kelvarin

// The player's place on the watch page: the one player's picture, with rounded corners and the
// ambient glow outside theater mode.
Item {
    id: box
    objectName: "w-player"
    property bool rounded: true
    // Only a shown box follows the Player: a page kept for back reads nothing of it per frame.
    readonly property bool glow: visible && rounded && AppSettings.ambient_mode === true && PlayerHandle !== null
                                 && PlayerHandle.hasAmbientColor

    // One soft shadow of the picture's colour round the box: blur 90, spread 12, at 0.55 on the dark
    // palette and 0.35 on the light one.
    BoxShadow {
        objectName: "w-glow"
        visible: box.glow
        preset: BoxShadow.Glow
        radius: 0.75 * Ui.rem
        anchors.fill: parent
        anchors.margins: -extent
        color: box.glow ? Qt.hsla(PlayerHandle.ambientColor.hslHue, PlayerHandle.ambientColor.hslSaturation,
                                  PlayerHandle.ambientColor.hslLightness, Pal.dark ? 0.55 : 0.35)
                        : "transparent"
    }
    Rectangle {
        anchors.fill: parent
        radius: box.rounded ? 0.75 * Ui.rem : 0
        color: "black"
        clip: true
        PlayerSlotPlaceholder { anchors.fill: parent }
    }
}
