import QtQuick
import Kelvarin

// The open context menu over the whole window: "ctx-menu" at the anchor, kept 8 px inside the
// window, one row "mi-{index}" per entry. A press outside the box closes the menu and still reaches
// whatever lies under the pointer. Opened from the keyboard (its opener held the keyboard focus), the
// first row takes the focus; Tab, Shift+Tab, Up and Down go round the rows, Enter or Space picks one,
// and the focus goes back to the opener when the menu closes.
Item {
    id: menuLayer
    visible: OpenMenu.isOpen
    // The control that held the keyboard focus when the menu opened.
    property Item opener: null

    // Escape on a focused row closes the menu.
    Keys.onEscapePressed: OpenMenu.close()

    onVisibleChanged: {
        if (visible) {
            TabFocus.opened(menuLayer)
            const focused = Window.activeFocusItem
            opener = focused && focused.keyboardControl === true ? focused : null
            if (opener)
                Qt.callLater(() => {
                    if (menuLayer.visible)
                        TabFocus.enter(box, true)
                })
        } else {
            TabFocus.closed(menuLayer)
            if (opener && opener.visible)
                opener.forceActiveFocus()
            opener = null
        }
    }

    MouseArea {
        objectName: "ctx-outside"
        anchors.fill: parent
        enabled: OpenMenu.isOpen
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            OpenMenu.close()
            mouse.accepted = false
        }
    }

    BoxShadow {
        preset: BoxShadow.Menu
        radius: box.radius
        anchors.fill: box
        anchors.margins: -extent
    }

    Rectangle {
        id: box
        objectName: "ctx-menu"
        readonly property point placed: ShellRules.placeMenu(OpenMenu.x, OpenMenu.y, width, height, menuLayer.width, menuLayer.height)
        x: placed.x
        y: placed.y
        // At least 240 px, wider when a label needs it.
        width: {
            let w = 240
            for (let i = 0; i < menuRows.count; ++i) {
                const it = menuRows.itemAt(i)
                if (it)
                    w = Math.max(w, it.implicitWidth)
            }
            return w
        }
        height: rows.implicitHeight + Ui.rem
        radius: 0.75 * Ui.rem
        color: Pal.elevated
        border.width: 1
        border.color: Pal.border

        // A press inside the box, also between rows, keeps the menu open.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Column {
            id: rows
            y: 0.5 * Ui.rem
            width: parent.width

            Repeater {
                id: menuRows
                model: OpenMenu
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string label
                    required property string icon
                    objectName: "mi-" + index
                    width: rows.width
                    implicitWidth: content.implicitWidth + 2 * Ui.rem
                    height: 2.25 * Ui.rem
                    color: area.containsMouse ? Pal.hover : "transparent"

                    Row {
                        id: content
                        x: Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Ui.rem
                        Icon {
                            name: row.icon
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: row.label
                            textFormat: Text.PlainText
                            color: Pal.text
                            font.pixelSize: 0.875 * Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }

                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: OpenMenu.pick(row.index)
                    }
                    KeyFocus {
                        arrows: true
                        onActivated: OpenMenu.pick(row.index)
                    }
                }
            }
        }
    }
}
