import QtQuick
import Kelvarin

// The hover preview over the previewed card's thumbnail ("preview"): the newest frame with the
// thumbnail's rounded corners, the remaining time and, along the bottom edge, a seek bar
// ("preview-seek") that can be clicked and dragged (its presses never reach the card). Before the
// first frame it is transparent. It fades in for every newly previewed video. PreviewLayer places
// it; `preview` is the PreviewHandle.
Item {
    id: root
    objectName: "preview"
    property var preview
    readonly property bool hasFrame: preview ? preview.hasFrame : false
    readonly property real duration: preview ? preview.duration : 0
    readonly property real position: preview ? preview.position : 0
    property bool dragging: false

    PreviewPicture {
        id: picture
        anchors.fill: parent
        source: root.preview
        radius: AppSettings.thumb_radius || 0
        progress: Cards.previewProgress(root.position, root.duration)
        showTrack: root.duration > 0
        trackHeight: root.dragging || seekHover.hovered ? 6 : 4
        fillColor: Pal.accent
    }
    Rectangle {
        objectName: "preview-time"
        visible: root.hasFrame && root.duration > 0
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        width: remaining.implicitWidth + 0.5 * Ui.rem
        height: remaining.implicitHeight
        radius: 0.25 * Ui.rem
        color: Qt.hsla(0, 0, 0, 0.75)
        Text {
            id: remaining
            anchors.centerIn: parent
            text: Cards.remainingTime(root.position, root.duration)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 0.75 * Ui.rem
            font.weight: Font.Medium
        }
    }
    Item {
        objectName: "preview-seek"
        visible: root.hasFrame && root.duration > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 14
        HoverHandler { id: seekHover; cursorShape: Qt.PointingHandCursor }
        MouseArea {
            anchors.fill: parent
            function seekTo(mouse) {
                const slot = root.preview ? root.preview.slotRect : Qt.rect(0, 0, 0, 0)
                if (slot.width <= 0)
                    return
                const x = mapToItem(null, mouse.x, mouse.y).x
                root.preview.seekFraction(Math.max(0, Math.min(1, (x - slot.x) / slot.width)))
            }
            onPressed: mouse => {
                root.dragging = true
                seekTo(mouse)
            }
            onPositionChanged: mouse => {
                if (!root.dragging)
                    return
                if (!(mouse.buttons & Qt.LeftButton)) {
                    root.dragging = false
                    return
                }
                seekTo(mouse)
            }
            onReleased: root.dragging = false
            onCanceled: root.dragging = false
        }
    }

    // "preview-in-{id}": a new video fades in over 200 ms; redraws of the same one do not.
    property string shownId: preview ? preview.videoId : ""
    onShownIdChanged: if (shownId.length > 0) fadeIn.restart()
    NumberAnimation {
        id: fadeIn
        target: root
        property: "opacity"
        from: 0
        to: 1
        duration: 200
        easing.type: Easing.OutQuint
    }
}
