import QtQuick
import Kelvarin

// The mini player: the playing video in a small frame near the lower right corner, with the video's
// title and channel under it. The info row moves the frame, the top and left edges and the top-left
// corner resize it, and a click on the info row returns to the video's page. `video` is the area the
// mini player view is placed in.
Item {
    id: root
    property MiniFrameModel frame: null
    property string videoId
    property string title
    property string channelName
    property bool isShort: false
    property alias video: videoArea

    readonly property real frameRight: frame ? frame.right : 16
    readonly property real frameBottom: frame ? frame.bottom : 16
    readonly property real frameWidth: frame ? frame.frameWidth : 400
    readonly property bool pressed: frame ? frame.pressed : false
    readonly property bool resizing: frame ? frame.resizing : false

    // The frame keeps to the window on every layout.
    function fit() {
        if (frame && width > 0 && height > 0)
            frame.fit(width, height)
    }
    onWidthChanged: fit()
    onHeightChanged: fit()
    onFrameChanged: fit()

    function scenePoint(area, mouse) {
        return area.mapToItem(root, mouse.x, mouse.y)
    }
    function dragFrom(area, mouse) {
        const p = scenePoint(area, mouse)
        frame.drag(p.x, p.y, (mouse.buttons & Qt.LeftButton) !== 0, root.width, root.height)
    }

    BoxShadow {
        preset: BoxShadow.Large
        radius: box.radius
        anchors.fill: box
        anchors.margins: -extent
    }

    Rectangle {
        id: box
        objectName: "mini"
        x: root.width - root.frameRight - width
        y: root.height - root.frameBottom - height
        width: root.frameWidth
        height: videoArea.height + info.height
        radius: 0.75 * Ui.rem
        color: Pal.elevated
        clip: true
        // The frame floats over pages that move under it. Qt Quick's software renderer skips a row
        // that moved to where an opaque item in front covers it wholly, and with it the drawing
        // again of the place the row left: a row's "⋮" stayed drawn beside the next row as the
        // Search page's filter panel pushed the rows down under the frame. A hair short of opaque,
        // nothing of the frame counts as covering what is under it (the picture is the same).
        opacity: 0.999

        PanelRect {
            id: videoArea
            objectName: "mini-video"
            width: parent.width
            height: root.frameWidth * 9 / 16
            color: "black"
            topLeftRadius: box.radius
            topRightRadius: box.radius

            PlayerView {
                anchors.fill: parent
                mini: true
                visible: root.visible
            }
        }

        Item {
            id: info
            objectName: "mini-info"
            anchors.top: videoArea.bottom
            width: parent.width
            height: texts.implicitHeight

            Column {
                id: texts
                width: parent.width
                topPadding: 0.5 * Ui.rem
                bottomPadding: 0.5 * Ui.rem
                leftPadding: 0.75 * Ui.rem
                rightPadding: 0.75 * Ui.rem

                Text {
                    width: parent.width - 1.5 * Ui.rem
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Pal.text
                    font.pixelSize: 0.875 * Ui.rem
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width - 1.5 * Ui.rem
                    text: root.channelName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Pal.text_secondary
                    font.pixelSize: 0.75 * Ui.rem
                }
            }

            MouseArea {
                id: infoArea
                anchors.fill: parent
                cursorShape: root.pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                onPressed: mouse => {
                    const p = root.scenePoint(infoArea, mouse)
                    root.frame.press(p.x, p.y, false)
                }
                onPositionChanged: mouse => root.dragFrom(infoArea, mouse)
                onReleased: root.frame.release()
                onCanceled: root.frame.release()
                onClicked: root.frame.openVideo(root.videoId, root.isShort)
            }
        }

        // The frame's border above its content.
        Rectangle {
            anchors.fill: parent
            radius: box.radius
            color: "transparent"
            border.width: 1
            border.color: Pal.border
        }

        ResizeHandle {
            objectName: "mini-resize-top"
            width: parent.width
            height: 6
            cursorShape: Qt.SizeVerCursor
        }
        ResizeHandle {
            objectName: "mini-resize-left"
            width: 6
            height: parent.height
            cursorShape: Qt.SizeHorCursor
        }
        ResizeHandle {
            objectName: "mini-resize-corner"
            width: 12
            height: 12
            cursorShape: Qt.SizeFDiagCursor
        }
    }

    // Over the whole window while a press is in progress, so nothing under it reacts meanwhile.
    MouseArea {
        id: dragOverlay
        objectName: "mini-drag"
        visible: root.pressed
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.resizing ? Qt.SizeFDiagCursor : Qt.ClosedHandCursor
        onPositionChanged: mouse => root.dragFrom(dragOverlay, mouse)
        onReleased: root.frame.release()
    }

    component ResizeHandle: MouseArea {
        id: handle
        onPressed: mouse => {
            const p = root.scenePoint(handle, mouse)
            root.frame.press(p.x, p.y, true)
        }
        onPositionChanged: mouse => root.dragFrom(handle, mouse)
        onReleased: root.frame.release()
        onCanceled: root.frame.release()
    }
}
