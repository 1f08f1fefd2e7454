import QtQuick
import Kelvarin

// "Stats for nerds": the statistics rows over the top left of the video, refreshed once a second
// while shown, with a close button; fades in when it appears.
Rectangle {
    id: root
    objectName: "stats"
    property PlayerViewModel model
    width: Math.min(470, rows.implicitWidth + 2.75 * Ui.rem)
    height: rows.implicitHeight + 1.5 * Ui.rem
    radius: 0.5 * Ui.rem
    color: Qt.rgba(0, 0, 0, 0.72)
    opacity: 0
    onVisibleChanged: if (visible) fadeIn.restart()
    Component.onCompleted: if (visible) fadeIn.restart()
    NumberAnimation {
        id: fadeIn
        objectName: "stats-in"
        target: root
        property: "opacity"
        from: 0
        to: 1
        duration: 160
        easing.type: Easing.OutQuint
    }

    // Presses and clicks on the panel stay on it.
    MouseArea { anchors.fill: parent }

    Column {
        id: rows
        x: 0.75 * Ui.rem
        y: 0.75 * Ui.rem
        Repeater {
            model: root.visible && root.model ? root.model.panels.statsRows : []
            Row {
                required property var modelData
                spacing: 0.75 * Ui.rem
                Text {
                    width: 130
                    horizontalAlignment: Text.AlignRight
                    text: modelData.label
                    color: "white"
                    font.pixelSize: 0.75 * Ui.rem
                    font.weight: Font.DemiBold
                }
                Text {
                    width: Math.min(implicitWidth, 470 - 130 - 3.5 * Ui.rem)
                    text: modelData.value
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, 0.85)
                    font.pixelSize: 0.75 * Ui.rem
                }
            }
        }
    }

    Rectangle {
        objectName: "stats-close"
        x: parent.width - width - 0.5 * Ui.rem
        y: 0.5 * Ui.rem
        width: 1.25 * Ui.rem
        height: width
        radius: 0.25 * Ui.rem
        color: closeHover.hovered ? Qt.rgba(1, 1, 1, 0.15) : "transparent"
        Icon { anchors.centerIn: parent; name: "x"; width: Ui.rem; height: Ui.rem; color: "white" }
        HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
        MouseArea { anchors.fill: parent; onClicked: root.model.panels.buttonClicked("stats-close") }
    }
}
