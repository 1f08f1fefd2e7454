import QtQuick
import QtQuick.Controls
import Kelvarin

// The settings dropdown, the same for every kind of value: a button "{id}" showing the current
// choice and a chevron, and while `open` a list "{id}-list" (inside "{id}-wrap") drawn above the
// whole window, 40 px below the button's top, fading in while it slides down 6 px over 140 ms. Its
// rows are "{id}-opt{index}", the selected ones with a check mark; it scrolls once taller than
// `listMaxHeight`. A press outside the list closes it (`dismissed`) and still reaches what lies
// under the pointer. The page decides what is open: the view only reports clicks. The list has rows
// only while it is shown: a page of closed dropdowns makes none of them.
//
// `entries`: [{label, detail, selected}], labels already translated.
Item {
    id: dd
    property string ddId
    property var entries: []
    property string buttonLabel
    property bool open: false
    property real listMaxHeight: 340
    signal toggled()
    signal picked(int index)
    signal dismissed()

    implicitWidth: 200
    implicitHeight: button.height

    FontMetrics {
        id: metrics
        font.pixelSize: 0.875 * Ui.rem
    }
    readonly property real rowHeight: Math.ceil(Math.max(metrics.height, Ui.rem) + 0.75 * Ui.rem)

    onOpenChanged: {
        if (open) {
            popupHolder.active = true
        } else if (popupHolder.item) {
            popupHolder.item.popup.close()
            popupHolder.active = false
        }
    }
    Component.onCompleted: if (open) popupHolder.active = true

    Rectangle {
        id: button
        objectName: dd.ddId
        width: dd.width
        height: 2.25 * Ui.rem
        radius: 0.5 * Ui.rem
        color: buttonHover.hovered ? Pal.hover : Pal.bg
        border.width: 1
        border.color: dd.open ? Pal.accent : Pal.border

        Text {
            objectName: dd.ddId + "-label"
            anchors.left: parent.left
            anchors.leftMargin: 0.75 * Ui.rem
            anchors.right: chevron.left
            anchors.rightMargin: 0.5 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            text: dd.buttonLabel
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Pal.text
            font.pixelSize: 0.875 * Ui.rem
        }
        Icon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 0.75 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            name: dd.open ? "chevron-up" : "chevron-down"
            width: Ui.rem
            height: Ui.rem
            color: Pal.text_secondary
        }
        HoverHandler { id: buttonHover; cursorShape: Qt.PointingHandCursor }
        MouseArea {
            anchors.fill: parent
            onClicked: dd.toggled()
        }
        KeyFocus { onActivated: dd.toggled() }
    }

    // The list exists only while open.
    Loader {
        id: popupHolder
        active: false
        onLoaded: item.popup.open()
        sourceComponent: Item {
            property alias popup: popup
            Popup {
                id: popup
                x: 0
                y: 40
                width: dd.width
                padding: 0
                modal: false
                focus: false
                // Not modal: the press that closes it goes on to the item under the pointer.
                closePolicy: Popup.CloseOnPressOutside
                background: Item {}
                onAboutToHide: if (dd.open) dd.dismissed()

                enter: Transition {
                    ParallelAnimation {
                        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140; easing.type: Easing.OutQuint }
                        NumberAnimation { property: "y"; from: 34; to: 40; duration: 140; easing.type: Easing.OutQuint }
                    }
                }
                exit: null

                contentItem: Item {
                    objectName: dd.ddId + "-wrap"
                    implicitHeight: list.height

                    BoxShadow {
                        preset: BoxShadow.Small
                        radius: list.radius
                        anchors.fill: list
                        anchors.margins: -extent
                    }
                    Rectangle {
                        id: list
                        objectName: dd.ddId + "-list"
                        width: parent.width
                        height: Math.min(dd.entries.length * dd.rowHeight + 0.5 * Ui.rem + 2, dd.listMaxHeight)
                        radius: 0.5 * Ui.rem
                        color: Pal.elevated
                        border.width: 1
                        border.color: Pal.border

                        ListView {
                            id: rows
                            anchors.fill: parent
                            anchors.topMargin: 0.25 * Ui.rem + 1
                            anchors.bottomMargin: 0.25 * Ui.rem + 1
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: popup.visible ? dd.entries : []
                            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                            delegate: Rectangle {
                                id: option
                                required property int index
                                required property var modelData
                                objectName: dd.ddId + "-opt" + index
                                width: rows.width
                                height: dd.rowHeight
                                color: modelData.selected || optionHover.hovered ? Pal.hover : "transparent"

                                Row {
                                    x: 0.75 * Ui.rem
                                    width: parent.width - 1.5 * Ui.rem
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 0.75 * Ui.rem
                                    Item {
                                        width: Ui.rem
                                        height: Ui.rem
                                        anchors.verticalCenter: parent.verticalCenter
                                        Icon {
                                            objectName: option.objectName + "-check"
                                            visible: option.modelData.selected
                                            anchors.fill: parent
                                            name: "check"
                                            color: Pal.accent
                                        }
                                    }
                                    Text {
                                        id: optionLabel
                                        width: parent.width - Ui.rem - parent.spacing
                                               - (detail.visible ? detail.implicitWidth + parent.spacing : 0)
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: option.modelData.label
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: Pal.text
                                        font.pixelSize: 0.875 * Ui.rem
                                        font.weight: option.modelData.selected ? Font.Medium : Font.Normal
                                    }
                                    Text {
                                        id: detail
                                        visible: option.modelData.detail.length > 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: option.modelData.detail
                                        textFormat: Text.PlainText
                                        color: Pal.text_secondary
                                        font.pixelSize: 0.75 * Ui.rem
                                    }
                                }
                                HoverHandler { id: optionHover; cursorShape: Qt.PointingHandCursor }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: dd.picked(option.index)
                                }
                                KeyFocus { onActivated: dd.picked(option.index) }
                            }
                        }
                    }
                }
            }
        }
    }
}
