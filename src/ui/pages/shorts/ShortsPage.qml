import QtQuick
import Kelvarin

// The Shorts page: one Short at a time in a 9:16 frame where the page's player view is drawn, with
// the action rail beside it, the comments panel while it is open, and the up and down buttons; in
// the YouTube-style layout the channel, subscribe button, title and counts stand in a column left
// of the frame, in the classic one the channel and title lie over the bottom of the video. In
// fullscreen the video alone, as tall as the window. While the first load runs a spinner, when it
// found nothing "No Shorts found". The wheel steps once per gesture (except over the panel); the
// shell's Up and Down keys step too.
Item {
    id: root
    objectName: "page-shorts"
    property QtObject page: null

    readonly property int state: page ? page.state : 0
    readonly property bool fullscreen: page !== null && page.fullscreen
    // The window's height as the page sees it: the page with the top bar above it.
    readonly property size frame: page ? page.frameSize(width, fullscreen ? height : height + 56) : Qt.size(0, 0)
    readonly property real lineHeight: fontMetrics.height > 0 ? fontMetrics.height : 16

    onVisibleChanged: if (page) page.setShown(visible)
    Component.onCompleted: if (page) page.setShown(visible)

    // A line of text at the page's size: a wheel notch counted in lines is this many pixels each.
    FontMetrics { id: fontMetrics; font.pixelSize: Ui.rem }

    // `at`: where the pointer is, in the coordinates of the item the handler sits on. Pixels count
    // only from a touchpad (a device that scrolls in phases): X11 gives a mouse wheel's notch made-up
    // pixels too, which would take two notches to step.
    function wheelAt(event, at, outsidePanel) {
        const precise = event.pixelDelta.y !== 0
                        && ((event.phase !== undefined && event.phase !== Qt.NoScrollPhase)
                            || (!!event.device && event.device.type === PointerDevice.TouchPad))
        root.page.wheel(event.angleDelta.y, precise ? event.pixelDelta.y : 0, at.x, at.y, root.lineHeight, outsidePanel)
    }

    Rectangle {
        anchors.fill: parent
        color: Pal.bg
    }

    // ---- nothing to show yet, or nothing found ----
    Item {
        anchors.fill: parent
        visible: root.state !== 2
        onVisibleChanged: if (visible && root.visible) PlayerSlot.clear()
        Spinner {
            objectName: "shorts-loading"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.state === 0
            running: visible
        }
        StatusBlock {
            objectName: "shorts-empty"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.state === 1
            icon: "zap"
            title: "No Shorts found"
            detail: ""
        }
    }

    // ---- fullscreen: the video alone ----
    Rectangle {
        objectName: "shorts-fs"
        anchors.fill: parent
        visible: root.state === 2 && root.fullscreen
        color: "black"
        Item {
            objectName: "sh-frame-fs"
            anchors.centerIn: parent
            width: root.frame.width
            height: root.frame.height
            clip: true
            PlayerSlotPlaceholder { anchors.fill: parent }
        }
        WheelHandler {
            id: fsWheel
            onWheel: event => root.wheelAt(event, fsWheel.point.position, false)
        }
    }

    // ---- the normal layout ----
    Item {
        id: normal
        objectName: "shorts"
        anchors.fill: parent
        visible: root.state === 2 && !root.fullscreen
        readonly property bool yt: root.page !== null && root.page.youtubeLayout
        readonly property bool edge: root.page !== null && root.page.edgeNavigation
        // The open panel's rectangle here, where the wheel's pointer is read.
        readonly property rect panelBounds: Qt.rect(stage.x + panel.x, stage.y + panel.y, panel.width, panel.height)
        onPanelBoundsChanged: reportPanel()
        function reportPanel() {
            if (panel.visible && root.page)
                root.page.setPanelBounds(panelBounds.x, panelBounds.y, panelBounds.width, panelBounds.height)
        }
        WheelHandler {
            id: normalWheel
            onWheel: event => root.wheelAt(event, normalWheel.point.position, true)
        }

        Row {
            id: stage
            anchors.centerIn: parent
            spacing: Ui.rem

            // The YouTube-style information column: channel, subscribe, title, counts.
            Item {
                visible: normal.yt
                width: 250
                height: root.frame.height
                ShortsInfoColumn {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: Ui.rem
                    page: root.page
                }
            }

            Rectangle {
                id: frameBox
                objectName: "sh-frame"
                width: root.frame.width
                height: root.frame.height
                radius: 0.75 * Ui.rem
                color: "black"
                PlayerSlotPlaceholder { anchors.fill: parent }
            }

            Item {
                width: rail.width
                height: root.frame.height
                ShortsRail {
                    id: rail
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: Ui.rem
                    page: root.page
                    showDislike: root.page !== null && root.page.showDislike
                }
            }

            // While open: the comments panel, whose bounds the wheel leaves alone.
            ShortsCommentsPanel {
                id: panel
                visible: root.page !== null && root.page.commentsOpen
                width: 380
                height: root.frame.height
                page: root.page
                onVisibleChanged: normal.reportPanel()
            }

            ShortsNavigation {
                visible: !normal.edge
                anchors.verticalCenter: parent.verticalCenter
                page: root.page
            }
        }

        // Edge navigation: the buttons at the page's right edge, centred.
        ShortsNavigation {
            visible: normal.edge
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            page: root.page
        }
    }

    // The classic layout's channel and title over the bottom of the video: above the page's player
    // view when the shell offers its overlay, else inside the frame.
    ShortsOverlay {
        parent: PlayerSlot.overlay ? PlayerSlot.overlay : frameBox
        anchors.left: parent ? parent.left : undefined
        anchors.right: parent ? parent.right : undefined
        anchors.bottom: parent ? parent.bottom : undefined
        anchors.bottomMargin: 70
        visible: root.visible && normal.visible && !normal.yt
        page: root.page
    }
}
