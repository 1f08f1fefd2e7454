import QtQuick
import Kelvarin

// The seek bar: chapter segments with the buffered, hovered and played fills, the "most replayed"
// graph and the knob while expanded, SponsorBlock marks, and the preview above the pointer with the
// storyboard frame, the chapter title and the time. Presses start a drag; the model follows it.
Item {
    id: root
    objectName: "seek-wrap"
    property PlayerViewModel model
    property Item view
    readonly property var seek: model ? model.seekBar.seek : ({})
    readonly property real t: seek.thickness || 3
    height: bar.height + Ui.rem

    function measure() {
        const p = bar.mapToItem(root.view, 0, 0)
        root.model.seekBar.setBounds(p.x, p.y, bar.width, bar.height)
    }

    // The preview floats 64 px above the control panel's bottom edge.
    Item {
        id: preview
        objectName: "seek-preview"
        visible: !!root.seek.preview
        // Placed against the control panel, whose left padding is 0.75 rem and whose button row
        // (3 rem) lies under this bar.
        x: (root.seek.previewLeft || 0) - 0.75 * Ui.rem
        y: root.height + 3 * Ui.rem - 64 - height
        width: root.seek.previewWidth || 192
        height: previewColumn.implicitHeight
        z: 2
        Column {
            id: previewColumn
            width: parent.width
            spacing: 0.25 * Ui.rem
            Rectangle {
                objectName: "seek-storyboard"
                visible: !!root.seek.storyboard
                width: root.seek.frameW || 0
                height: root.seek.frameH || 0
                anchors.horizontalCenter: parent.horizontalCenter
                color: "black"
                radius: 0.5 * Ui.rem
                border.width: 2
                border.color: "white"
                clip: true
                DataImage {
                    x: -(root.seek.offsetX || 0)
                    y: -(root.seek.offsetY || 0)
                    width: root.seek.sheetW || 0
                    height: root.seek.sheetH || 0
                    source: root.seek.storyboard ? root.seek.sheetUrl : ""
                    fit: DataImage.Cover
                }
            }
            Text {
                objectName: "seek-chapter"
                visible: text.length > 0
                width: Math.min(implicitWidth, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.seek.previewChapter || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.pixelSize: 0.875 * Ui.rem
                font.weight: Font.Medium
            }
            Text {
                objectName: "seek-time"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.seek.previewTime || ""
                color: "white"
                font.pixelSize: 0.875 * Ui.rem
                font.weight: Font.Medium
            }
        }
    }

    Item {
        id: bar
        objectName: "seekbar"
        y: 0.5 * Ui.rem
        width: parent.width
        height: root.t
        onWidthChanged: root.measure()
        onYChanged: root.measure()
        Component.onCompleted: root.measure()

        Repeater {
            objectName: "seek-segments"
            model: root.seek.segments || []
            Item {
                required property var modelData
                objectName: "seek-segment"
                x: bar.width * modelData.start
                width: Math.max(0, bar.width * (modelData.end - modelData.start) - (modelData.gap ? 2 : 0))
                height: modelData.height
                y: -(modelData.height - root.t) / 2
                clip: true
                Rectangle {
                    anchors.fill: parent
                    color: Qt.rgba(1, 1, 1, 0.25)
                }
                Rectangle {
                    height: parent.height
                    width: parent.width * modelData.buffered
                    color: Qt.rgba(1, 1, 1, 0.4)
                }
                Rectangle {
                    height: parent.height
                    width: parent.width * modelData.hover
                    visible: !!root.seek.hoverActive
                    color: Qt.rgba(1, 1, 1, 0.5)
                }
                Rectangle {
                    height: parent.height
                    width: parent.width * modelData.progress
                    color: Pal.accent
                }
            }
        }

        Item {
            objectName: "seek-heatmap"
            visible: (root.seek.heat || []).length > 0
            width: parent.width
            height: 34
            y: -7 - height + root.t
            Repeater {
                model: root.seek.heat || []
                Rectangle {
                    required property var modelData
                    x: parent.width * modelData.left
                    width: parent.width * modelData.width
                    height: parent.height * modelData.height
                    y: parent.height - height
                    color: Qt.rgba(1, 1, 1, 0.22)
                }
            }
        }

        Repeater {
            model: root.seek.marks || []
            Rectangle {
                required property var modelData
                objectName: "seek-mark"
                x: bar.width * modelData.left
                width: bar.width * modelData.width
                height: bar.height
                color: modelData.color
            }
        }

        Rectangle {
            objectName: "seek-knob"
            visible: !!root.seek.expanded
            width: 13
            height: 13
            radius: 6.5
            color: Pal.accent
            y: root.t / 2 - 6.5
            x: bar.width * (root.seek.progress || 0) - 6.5
        }

        // The keyboard: Left and Right seek by the arrow-key step, Enter or Space play or pause.
        KeyFocus {
            objectName: "seek-focus"
            anchors.fill: undefined
            x: -4
            width: parent.width + 8
            y: -(0.5 * Ui.rem - 4)
            height: parent.height + Ui.rem - 8
            radius: 4
            Keys.onLeftPressed: event => root.model.seekBar.step(-1)
            Keys.onRightPressed: event => root.model.seekBar.step(1)
            onActivated: root.model.controls.buttonClicked("c-play")
        }

        MouseArea {
            anchors.fill: parent
            anchors.topMargin: -0.5 * Ui.rem
            anchors.bottomMargin: -0.5 * Ui.rem
            cursorShape: Qt.PointingHandCursor
            onPressed: mouse => {
                const p = root.view ? mapToItem(root.view, mouse.x, mouse.y) : Qt.point(mouse.x, mouse.y)
                root.measure()
                root.model.seekBar.pressed(p.x)
            }
            onPositionChanged: mouse => {
                const p = mapToItem(root.view, mouse.x, mouse.y)
                root.model.mouseMoved(p.x, p.y, (mouse.buttons & Qt.LeftButton) !== 0)
            }
            onReleased: {
                root.model.windowLeftReleased()
                root.model.seekBar.released()
            }
        }
    }
}
