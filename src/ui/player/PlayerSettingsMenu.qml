import QtQuick
import Kelvarin

// The settings pop-up over the right end of the control bar: the main list with its values and
// footer, or a sub-page with its header, rows and (for the speed) the step row. The rows and what
// they do are the model's.
Item {
    id: root
    objectName: "player-menu-wrap"
    property PlayerViewModel model
    // The room above the control bar; a menu taller than that (or than 380 px) scrolls.
    property real available: 380
    // The room across the player: a label longer than 300 px leaves (a German one, say) widens
    // the menu up to it rather than being cut.
    property real availableWidth: 300
    readonly property var menu: model ? model.menu.content : ({})
    readonly property real neededWidth: {
        let w = 300
        for (let i = 0; i < rowRepeater.count; ++i) {
            const row = rowRepeater.itemAt(i)
            if (row)
                w = Math.max(w, row.needed)
        }
        return Math.ceil(w)
    }
    width: Math.max(Math.min(300, availableWidth), Math.min(neededWidth, availableWidth))
    // Each page opens at its top.
    readonly property int page: model ? model.menu.page : 255
    onPageChanged: flick.contentY = 0
    readonly property real rowHeight: 2.5 * Ui.rem
    readonly property real room: Math.min(380, available)
    readonly property bool scrolls: content.implicitHeight + Ui.rem > room
    // A menu that scrolls shows whole rows only, never half a row at its bottom edge.
    height: scrolls ? Math.max(1, Math.floor((room - Ui.rem) / rowHeight)) * rowHeight + Ui.rem
                    : content.implicitHeight + Ui.rem

    // The wheel over the menu scrolls it and never reaches what lies beneath: a row per notch (the
    // parts of a notch that fine wheels send add up), so a whole row shows at the top; a touchpad's
    // pixels as they come.
    property real notchRest: 0
    WheelHandler {
        onWheel: event => {
            let step = event.pixelDelta.y
            if (step === 0) {
                root.notchRest += event.angleDelta.y
                const notches = root.notchRest > 0 ? Math.floor(root.notchRest / 120) : Math.ceil(root.notchRest / 120)
                root.notchRest -= notches * 120
                step = notches * root.rowHeight
            }
            flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, flick.contentY - step))
            event.accepted = true
        }
    }

    Rectangle {
        objectName: "player-menu"
        anchors.fill: parent
        radius: 0.75 * Ui.rem
        color: Qt.rgba(0.11, 0.11, 0.11, 0.92)
        clip: true
        // Presses and clicks inside never reach the video.
        MouseArea { anchors.fill: parent }

        Flickable {
            id: flick
            objectName: "player-menu-list"
            anchors.fill: parent
            // The rows end at the padding: no sliver of the next one shows under the last whole row.
            clip: root.scrolls
            anchors.topMargin: 0.5 * Ui.rem
            anchors.bottomMargin: 0.5 * Ui.rem
            // Whole rows, so the end of the list is reached in whole-row steps too.
            contentHeight: root.scrolls ? Math.ceil(content.implicitHeight / root.rowHeight) * root.rowHeight
                                        : content.implicitHeight
            interactive: false
            Column {
                id: content
                width: flick.width

                // A sub-page's header goes back to the main list.
                Rectangle {
                    objectName: "menu-back"
                    visible: (root.menu.header || "").length > 0
                    width: parent.width
                    height: 2.5 * Ui.rem
                    color: "transparent"
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 0.75 * Ui.rem
                        spacing: 0.5 * Ui.rem
                        Icon { name: "chevron-left"; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: root.menu.header || ""
                            color: "white"
                            font.pixelSize: 0.875 * Ui.rem
                            font.weight: Font.DemiBold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.2) }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    MouseArea { anchors.fill: parent; onClicked: root.model.menu.back() }
                }

                Repeater {
                    id: rowRepeater
                    model: root.menu.rows || []
                    Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        // The width that shows the label and the value whole.
                        readonly property real needed: lead.x + lead.width + 0.75 * Ui.rem + label.implicitWidth
                                                       + 0.75 * Ui.rem + (valueRow.visible ? valueRow.implicitWidth : 0) + Ui.rem
                        objectName: modelData.id
                        width: content.width
                        height: 2.5 * Ui.rem
                        color: rowHover.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                        Item {
                            id: lead
                            x: Ui.rem
                            width: 1.25 * Ui.rem
                            height: parent.height
                            Icon {
                                anchors.centerIn: parent
                                visible: row.modelData.icon.length > 0 || row.modelData.checked
                                name: row.modelData.icon.length > 0 ? row.modelData.icon : "check"
                                color: "white"
                            }
                        }
                        Text {
                            id: label
                            anchors.left: lead.right
                            anchors.leftMargin: 0.75 * Ui.rem
                            anchors.right: valueRow.left
                            anchors.rightMargin: 0.75 * Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 0.875 * Ui.rem
                        }
                        Row {
                            id: valueRow
                            anchors.right: parent.right
                            anchors.rightMargin: Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.modelData.value.length > 0
                            width: visible ? implicitWidth : 0
                            spacing: 0.25 * Ui.rem
                            Text {
                                text: row.modelData.value
                                textFormat: Text.PlainText
                                color: Qt.rgba(1, 1, 1, 0.7)
                                font.pixelSize: 0.875 * Ui.rem
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Icon { name: "chevron-right"; width: Ui.rem; height: Ui.rem; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        }
                        HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                        MouseArea { anchors.fill: parent; onClicked: root.model.menu.rowClicked(row.index) }
                    }
                }

                Row {
                    visible: !!root.menu.speedSteps
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: implicitHeight + Ui.rem
                    spacing: 0.75 * Ui.rem
                    StepButton { objectName: "s-dec"; label: "\u2212 0.05"; step: -1 }
                    Text {
                        objectName: "s-value"
                        text: root.menu.speedText || ""
                        color: "white"
                        font.pixelSize: 0.875 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    StepButton { objectName: "s-inc"; label: "+ 0.05"; step: -2 }
                }

                Text {
                    objectName: "menu-footer"
                    visible: !!root.menu.hasFooter
                    width: parent.width
                    leftPadding: Ui.rem
                    rightPadding: Ui.rem
                    topPadding: 0.25 * Ui.rem
                    text: root.menu.footer || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Qt.rgba(1, 1, 1, 0.5)
                    font.pixelSize: 0.75 * Ui.rem
                }
            }
        }
    }

    // Where the list stands when it scrolls.
    Rectangle {
        objectName: "player-menu-scroll"
        visible: root.scrolls
        readonly property real track: flick.height
        readonly property real total: Math.max(flick.contentHeight, flick.height)
        x: parent.width - 5
        y: flick.y + (total > 0 ? flick.contentY / total * track : 0)
        width: 3
        height: total > 0 ? Math.min(track, flick.height / total * track) : 0
        radius: 1.5
        color: Qt.rgba(1, 1, 1, 0.35)
    }

    component StepButton: Rectangle {
        id: step
        property string label
        property int step
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: stepText.implicitWidth + 1.5 * Ui.rem
        height: stepText.implicitHeight + 0.5 * Ui.rem
        radius: 0.375 * Ui.rem
        color: Qt.rgba(1, 1, 1, 0.15)
        Text {
            id: stepText
            anchors.centerIn: parent
            text: step.label
            color: "white"
            font.pixelSize: 0.875 * Ui.rem
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        MouseArea { anchors.fill: parent; onClicked: root.model.menu.rowClicked(step.step) }
    }
}
