import QtQuick
import Kelvarin

// The on-screen player over the one Player: the frame, the click layer, annotations, the hold
// badge, the error panel or spinner, and either the mini player's overlay and progress line or the
// SponsorBlock prompt, the statistics, the control bar and the settings menu. Its state and rules
// are the PlayerViewModel's; coordinates handed to it are this item's own.
//
//   PlayerView { mini: false; anchors.fill: parent }
Item {
    id: root
    objectName: mini ? "player-mini" : "player-main"
    property bool mini: false
    property bool inPip: false
    readonly property PlayerViewModel model: vm
    clip: true

    PlayerViewModel {
        id: vm
        mini: root.mini
        inPip: root.inPip
        shown: root.visible
    }

    function local(item, x, y) {
        return item.mapToItem(root, x, y)
    }

    // What shows instead of the picture: the video's thumbnail and a badge saying why.
    component StandIn: Item {
        id: standIn
        property string icon
        property string label
        property string thumbnail
        anchors.fill: parent
        DataImage {
            anchors.centerIn: parent
            height: parent.height * 0.7
            width: imageSize.height > 0 ? height * imageSize.width / imageSize.height : height * 16 / 9
            source: standIn.thumbnail
            fit: DataImage.Contain
            radius: 0.75 * Ui.rem
        }
        Rectangle {
            x: 0.75 * Ui.rem
            y: 0.75 * Ui.rem
            width: badgeRow.implicitWidth + Ui.rem
            height: badgeRow.implicitHeight + 0.5 * Ui.rem
            radius: 0.375 * Ui.rem
            color: Qt.rgba(0, 0, 0, 0.6)
            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 0.5 * Ui.rem
                Icon {
                    name: standIn.icon
                    width: Ui.rem
                    height: Ui.rem
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: standIn.label
                    color: "white"
                    font.pixelSize: 0.75 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // Hovering any part of the player, the pointer's moves over it and its shape there, from the
    // pointer's real moves (not the hover Qt repeats on every frame of a playing video).
    PointerMoves {
        anchors.fill: parent
        cursorShape: vm.cursorHidden ? Qt.BlankCursor : Qt.ArrowCursor
        onHoveredChanged: vm.hoverChanged(hovered)
        onMoved: (x, y, leftHeld) => vm.mouseMoved(x, y, leftHeld)
    }

    // The frame area.
    Item {
        id: frameArea
        objectName: "frame-area"
        anchors.fill: parent

        VideoFrameItem {
            objectName: "player-video"
            anchors.fill: parent
            source: vm.player
            visible: vm.frameShown
            shade: vm.pictureShade
            // The mini player's icons in the picture as well, while its darkening is, and its
            // progress line while no layer lies under it.
            overlay: vm.pictureShade > 0 && miniOverlay.item ? miniOverlay.item.batch : null
            progress: vm.frameShown && vm.layerShade === 0 && miniOverlay.item ? miniOverlay.item.line : null
        }

        StandIn {
            objectName: "audio-only"
            visible: vm.audioOnlyShown
            thumbnail: visible ? vm.thumbnail : ""
            icon: "headphones"
            label: I18n.tr("Audio only")
        }
        StandIn {
            objectName: "pip-placeholder"
            visible: vm.pipPlaceholderShown
            thumbnail: visible ? vm.thumbnail : ""
            icon: "picture-in-picture"
            label: I18n.tr("Playing in picture-in-picture")
        }
    }

    // Presses and clicks on the picture.
    MouseArea {
        id: clickLayer
        objectName: "click-layer"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            if (mouse.button === Qt.RightButton) {
                const w = clickLayer.mapToItem(null, mouse.x, mouse.y)
                vm.clickLayerRightPressed(w.x, w.y)
                return
            }
            const p = root.local(clickLayer, mouse.x, mouse.y)
            vm.leftPressed(p.x, p.y)
            vm.clickLayerPressed()
        }
        onPositionChanged: mouse => {
            const p = root.local(clickLayer, mouse.x, mouse.y)
            vm.mouseMoved(p.x, p.y, (mouse.buttons & Qt.LeftButton) !== 0)
        }
        onReleased: mouse => {
            if (mouse.button !== Qt.LeftButton)
                return
            vm.windowLeftReleased()
            vm.leftReleased()
        }
        onClicked: mouse => {
            if (mouse.button === Qt.LeftButton)
                vm.videoClicked()
        }
    }

    PlayerAnnotations {
        anchors.fill: parent
        visible: vm.panels.annotationsShown
        model: vm
    }

    // Hold for double speed.
    Item {
        visible: vm.holdBadge
        y: Ui.rem
        width: parent.width
        height: holdPill.height
        Rectangle {
            id: holdPill
            objectName: "hold-badge"
            anchors.horizontalCenter: parent.horizontalCenter
            width: holdRow.implicitWidth + 1.5 * Ui.rem
            height: holdRow.implicitHeight + 0.5 * Ui.rem
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.6)
            Row {
                id: holdRow
                anchors.centerIn: parent
                spacing: 0.25 * Ui.rem
                Text {
                    text: "2x"
                    color: "white"
                    font.pixelSize: 0.875 * Ui.rem
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    name: "fast-forward"
                    width: Ui.rem
                    height: Ui.rem
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    PlayerStatus {
        anchors.fill: parent
        model: vm
    }

    // The mini player's overlay and progress line, and the page's statistics, control bar and
    // settings menu: each made only for the view that shows it. Under a resting pointer Qt delivers
    // the hover again on every frame of a playing video, visiting every item of the view it reaches.
    Loader {
        id: miniOverlay
        anchors.fill: parent
        active: root.mini
        sourceComponent: Item {
            objectName: "mini-overlay"
            readonly property IconBatch batch: icons
            readonly property ProgressLine line: progressLine
            Item {
                anchors.fill: parent
                visible: vm.overlayVisible
                // The darkening is in the picture itself when the picture is all it covers.
                Shade {
                    anchors.fill: parent
                    visible: vm.layerShade > 0
                    color: Qt.rgba(0, 0, 0, vm.layerShade)
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 1.5 * Ui.rem
                    OverlayButton { objectName: "mini-prev"; name: "skip-back"; size: 1.5 * Ui.rem; batch: icons }
                    OverlayButton {
                        objectName: "mini-play"
                        name: vm.paused ? "play" : "pause"
                        size: 2.5 * Ui.rem
                        batch: icons
                    }
                    OverlayButton { objectName: "mini-next"; name: "skip-forward"; size: 1.5 * Ui.rem; batch: icons }
                }
                RoundOverlayButton {
                    objectName: "mini-expand"
                    icon: "maximize-2"
                    batch: icons
                    x: 0.25 * Ui.rem
                    y: 0.25 * Ui.rem
                }
                RoundOverlayButton {
                    objectName: "mini-close"
                    icon: "x"
                    batch: icons
                    x: parent.width - width - 0.25 * Ui.rem
                    y: 0.25 * Ui.rem
                }
                // The icons and the hovered button's ring in one node over the changing picture.
                IconBatch {
                    id: icons
                    objectName: "mini-icons"
                    anchors.fill: parent
                }
            }
            ProgressLine {
                id: progressLine
                objectName: "mini-progress"
                anchors.bottom: parent.bottom
                width: parent.width
                height: 3
                source: vm.seekBar
                trackColor: Qt.rgba(1, 1, 1, 0.2)
                // Not quite opaque: see Shade.
                color: Qt.rgba(Pal.accent.r, Pal.accent.g, Pal.accent.b, 0.99)
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: !root.mini
        sourceComponent: Item {
            PlayerStatsPanel {
                visible: vm.panels.statsShown
                model: vm
                x: 0.75 * Ui.rem
                y: 0.75 * Ui.rem
            }

            PlayerControls {
                visible: vm.controls.visible
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                model: vm
                view: root
            }

            // A press outside the open menu closes it and goes on to what lies under the pointer.
            MouseArea {
                objectName: "menu-outside"
                anchors.fill: parent
                visible: vm.menu.page !== 255
                acceptedButtons: Qt.AllButtons
                onPressed: mouse => {
                    const p = menu.mapFromItem(this, mouse.x, mouse.y)
                    if (!menu.contains(p))
                        vm.menu.pressedOutside()
                    mouse.accepted = false
                }
            }

            // Escape closes the open menu's sub-page, then the menu, before the shell's own Escape
            // steps.
            Shortcut {
                sequence: "Escape"
                enabled: menu.visible
                onActivated: vm.menu.escape()
            }

            PlayerSettingsMenu {
                id: menu
                visible: vm.menu.page !== 255
                model: vm
                anchors.right: parent.right
                anchors.rightMargin: 0.75 * Ui.rem
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 64
                available: root.height - 64 - 0.5 * Ui.rem
                availableWidth: root.width - 1.5 * Ui.rem
            }
        }
    }

    // A translucent layer over the playing picture, in as few bands under 96 rows as it takes. What
    // lies over the picture is drawn again with every frame; under the software scene graph an
    // opaque item over it clips the picture's drawing to a region of many spans, a translucent fill
    // of 96 rows or more is handed to the raster engine's thread pool, and each costs the interface
    // thread more than the drawing itself (waking and waiting for the pool, frame after frame), as
    // does every further item drawn.
    component Shade: Item {
        id: shade
        property color color
        // Whole rows, so that the bands meet without a seam.
        readonly property int band: Math.ceil(height / Math.max(1, Math.ceil(height / 95)))
        Repeater {
            model: shade.band > 0 ? Math.ceil(shade.height / shade.band) : 0
            Rectangle {
                required property int index
                y: index * shade.band
                width: shade.width
                height: Math.min(shade.band, shade.height - y)
                color: shade.color
            }
        }
    }

    // An icon that is a button, and no more items than that: the scene graph visits every item over
    // the playing picture again on every frame, and each PointerMoves hears every event of the window.
    component OverlayButton: Icon {
        id: button
        property real size: 1.5 * Ui.rem
        width: size
        height: size
        color: "white"
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: vm.buttonClicked(button.objectName)
        }
    }

    // A round button, ringed while hovered: hovered from the pointer's real moves, as the whole view
    // is (over a playing picture Qt's own hover runs every HoverHandler under a resting pointer again
    // on every frame).
    component RoundOverlayButton: Item {
        id: button
        property string icon
        property IconBatch batch: null
        readonly property real size: 1.25 * Ui.rem
        width: size + 0.5 * Ui.rem
        height: width
        SvgIcon {
            anchors.fill: parent
            path: "shapes/disc.svg"
            visible: buttonHover.hovered
            color: Qt.rgba(1, 1, 1, 0.2)
            batch: button.batch
        }
        Icon {
            anchors.centerIn: parent
            batch: button.batch
            name: button.icon
            width: button.size
            height: button.size
            color: "white"
        }
        PointerMoves { id: buttonHover; anchors.fill: parent }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: vm.buttonClicked(button.objectName)
        }
    }
}
