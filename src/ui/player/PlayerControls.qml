import QtQuick
import QtQuick.Controls
import Kelvarin

// The control bar over the bottom of the video: the seek bar's preview and bar, then the row of
// buttons, volume, time and chapter (left) and jump ahead, captions, screenshot, settings and the
// window-layout buttons (right), on a shade fading out upwards. Which buttons show is the model's.
Item {
    id: root
    objectName: "controls"
    property PlayerViewModel model
    property Item view
    readonly property var bar: model ? model.controls.bar : ({})
    implicitHeight: column.implicitHeight + 2.5 * Ui.rem
    height: implicitHeight

    // The keyboard's focus inside the bar keeps it shown.
    readonly property bool holdsFocus: {
        for (let item = Window.activeFocusItem; item; item = item.parent) {
            if (item === root)
                return true
        }
        return false
    }
    onHoldsFocusChanged: if (model) model.controls.setKeyboardInside(holdsFocus)

    function local(item, x, y) {
        return item.mapToItem(root.view, x, y)
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, root.bar.shadeAlpha || 0.75) }
        }
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 0.75 * Ui.rem
        anchors.rightMargin: 0.75 * Ui.rem

        // The pointer over the seek bar or the buttons keeps the bar shown.
        HoverHandler { onHoveredChanged: if (root.model) root.model.controls.setPointerInside(hovered) }

        PlayerSeekBar {
            width: parent.width
            model: root.model
            view: root.view
        }

        // The row swallows presses and clicks so they never reach the video.
        MouseArea {
            objectName: "ctl-row"
            width: parent.width
            height: 3 * Ui.rem
            onPressed: mouse => mouse.accepted = true

            Row {
                id: left
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - right.width)
                spacing: 0.25 * Ui.rem
                clip: true

                ControlButton { objectName: "c-play"; icon: root.bar.playIcon || "play"; label: root.bar.playLabel || "" }
                ControlButton { objectName: "c-next"; icon: "skip-forward"; visible: !!root.bar.next; label: I18n.tr("Next") }

                Row {
                    objectName: "vol-group"
                    anchors.verticalCenter: parent.verticalCenter
                    HoverHandler { onHoveredChanged: root.model.controls.volumeGroupHover(hovered) }
                    ControlButton { objectName: "c-mute"; icon: root.bar.volumeIcon || "volume-2"; label: root.bar.volumeLabel || "" }
                    Item {
                        width: slider.width + Ui.rem
                        height: 24
                        visible: !!root.bar.slider
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle {
                            id: slider
                            objectName: "vol-slider"
                            anchors.centerIn: parent
                            width: root.bar.sliderWidth || 64
                            height: 4
                            radius: 2
                            color: Qt.rgba(1, 1, 1, 0.3)
                            function measure() {
                                const p = root.local(slider, 0, 0)
                                root.model.controls.setVolumeBounds(p.x, p.y, width, height)
                            }
                            onWidthChanged: measure()
                            onVisibleChanged: measure()
                            Component.onCompleted: measure()
                            Rectangle {
                                height: parent.height
                                width: parent.width * (root.bar.volumeLevel || 0)
                                radius: 2
                                color: "white"
                            }
                            Rectangle {
                                width: 12
                                height: 12
                                radius: 6
                                y: -4
                                x: parent.width * (root.bar.volumeLevel || 0) - 6
                                color: "white"
                            }
                        }
                        // The keyboard: Left and Down lower the volume, Right and Up raise it,
                        // Enter or Space mute or unmute.
                        KeyFocus {
                            objectName: "vol-focus"
                            anchors.fill: undefined
                            anchors.centerIn: parent
                            width: parent.width - 0.5 * Ui.rem
                            height: 16
                            radius: 4
                            Keys.onLeftPressed: event => root.model.controls.volumeStep(-1)
                            Keys.onDownPressed: event => root.model.controls.volumeStep(-1)
                            Keys.onRightPressed: event => root.model.controls.volumeStep(1)
                            Keys.onUpPressed: event => root.model.controls.volumeStep(1)
                            onActivated: root.model.controls.buttonClicked("c-mute")
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onPressed: mouse => {
                                slider.measure()
                                const p = root.local(this, mouse.x, mouse.y)
                                root.model.controls.volumeSliderPressed(p.x)
                            }
                            onPositionChanged: mouse => {
                                const p = root.local(this, mouse.x, mouse.y)
                                root.model.mouseMoved(p.x, p.y, true)
                            }
                            onReleased: root.model.leftReleased()
                        }
                    }
                }

                Text {
                    objectName: "time"
                    visible: !!root.bar.time
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 0.25 * Ui.rem
                    text: root.bar.timeText || ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 0.875 * Ui.rem
                    elide: Text.ElideRight
                    width: root.bar.timeShrinks ? Math.min(implicitWidth, Math.max(0, left.width - x)) : implicitWidth
                }

                // The chapter takes what the group has left after the items before it: its name
                // is cut with an ellipsis there, never running on under the right-hand buttons.
                Item {
                    id: chapterSlot
                    readonly property real room: Math.max(0, left.width - x)
                    visible: !!root.bar.chapter
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(room, chapter.x + chapter.width)
                    height: chapter.height

                    Rectangle {
                        id: chapter
                        objectName: "c-chapter"
                        x: 0.5 * Ui.rem  // with the row's gap, 0.75 rem after the time
                        width: chapterRow.width + Ui.rem
                        height: chapterRow.implicitHeight + 0.5 * Ui.rem
                        radius: 0.375 * Ui.rem
                        color: chapterHover.hovered ? Qt.rgba(1, 1, 1, 0.15) : "transparent"
                        Row {
                            id: chapterRow
                            anchors.centerIn: parent
                            spacing: 0.25 * Ui.rem
                            Text { id: chapterDot; text: "•"; color: "white"; font.pixelSize: 0.875 * Ui.rem }
                            Text {
                                objectName: "c-chapter-title"
                                text: root.bar.chapterTitle || ""
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 0.875 * Ui.rem
                                elide: Text.ElideRight
                                width: Math.max(0, Math.min(implicitWidth, 260,
                                                            chapterSlot.room - chapter.x - Ui.rem - chapterDot.width
                                                            - chapterIcon.width - 2 * chapterRow.spacing))
                            }
                            Icon {
                                id: chapterIcon
                                name: "chevron-right"
                                width: Ui.rem
                                height: Ui.rem
                                color: "white"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        HoverHandler { id: chapterHover; cursorShape: Qt.PointingHandCursor }
                        MouseArea { anchors.fill: parent; onClicked: root.model.controls.buttonClicked("c-chapter") }
                        KeyFocus { onActivated: root.model.controls.buttonClicked("c-chapter") }
                    }
                }
            }

            Row {
                id: right
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.25 * Ui.rem

                Rectangle {
                    objectName: "c-jump"
                    visible: !!root.bar.jump
                    anchors.verticalCenter: parent.verticalCenter
                    height: 2 * Ui.rem
                    width: jumpRow.implicitWidth + (root.bar.jumpLabel ? 1.5 : 1) * Ui.rem
                    radius: height / 2
                    color: jumpHover.hovered ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(1, 1, 1, 0.14)
                    Row {
                        id: jumpRow
                        anchors.centerIn: parent
                        spacing: 0.25 * Ui.rem
                        Icon { name: "fast-forward"; width: Ui.rem; height: Ui.rem; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            visible: !!root.bar.jumpLabel
                            text: I18n.tr("Jump ahead")
                            color: "white"
                            font.pixelSize: 0.875 * Ui.rem
                        }
                    }
                    HoverHandler { id: jumpHover; cursorShape: Qt.PointingHandCursor }
                    ToolTip.visible: jumpHover.hovered
                    ToolTip.delay: Ui.toolTipDelay
                    ToolTip.text: I18n.tr("Jump ahead")
                    MouseArea { anchors.fill: parent; onClicked: root.model.controls.buttonClicked("c-jump") }
                }
                ControlButton { objectName: "c-cc"; icon: root.bar.ccIcon || "captions-off"; visible: !!root.bar.cc; label: I18n.tr("Subtitles/CC") }
                ControlButton { objectName: "c-shot"; icon: "camera"; visible: !!root.bar.shot; label: I18n.tr("Screenshot") }
                ControlButton { objectName: "c-settings"; icon: "settings"; label: I18n.tr("Settings") }
                ControlButton { objectName: "c-mini"; icon: "picture-in-picture-2"; visible: !!root.bar.mini; label: I18n.tr("Mini player") }
                ControlButton { objectName: "c-pip"; icon: "picture-in-picture"; visible: !!root.bar.pip; label: I18n.tr("Picture-in-picture") }
                ControlButton { objectName: "c-theater"; icon: "rectangle-horizontal"; visible: !!root.bar.theater; label: I18n.tr("Theater mode") }
                ControlButton { objectName: "c-wfs"; icon: root.bar.wfsIcon || "expand"; visible: !!root.bar.wfs; label: root.bar.wfsLabel || "" }
                ControlButton { objectName: "c-fs"; icon: root.bar.fsIcon || "maximize"; visible: !!root.bar.fs; label: root.bar.fsLabel || "" }
            }
        }
    }

    // An icon-only button: its label names it for assistive tools and shows in a tooltip under the
    // resting pointer.
    component ControlButton: Rectangle {
        id: button
        property string icon
        property string label
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: root.bar.buttonSize || 40
        height: width
        radius: width / 2
        color: buttonHover.hovered ? Qt.rgba(1, 1, 1, 0.15) : "transparent"
        Icon {
            anchors.centerIn: parent
            name: button.icon
            width: root.bar.iconSize || 24
            height: width
            color: "white"
        }
        HoverHandler { id: buttonHover; cursorShape: Qt.PointingHandCursor }
        Accessible.name: label
        Accessible.role: Accessible.Button
        ToolTip.visible: buttonHover.hovered && label.length > 0
        ToolTip.delay: Ui.toolTipDelay
        ToolTip.text: label
        MouseArea {
            anchors.fill: parent
            onClicked: root.model.controls.buttonClicked(button.objectName)
        }
        KeyFocus { onActivated: root.model.controls.buttonClicked(button.objectName) }
    }
}
