import QtQuick
import Kelvarin

// The dialog layer: over the whole root view and above everything else in it, the dimmed backdrop
// ("dialog-backdrop") with the open dialog's box ("dialog") in its middle, fading in and sliding up
// 18 px over 220 ms ("dialog-in") each time a dialog opens. A press on the backdrop outside the box
// closes the dialog; presses inside the box stay there. The root view places it last, filling the
// root; it draws the `Dialogs` singleton. While a dialog is open, Tab and Shift+Tab go round its own
// controls; opened from the keyboard, its first control takes the focus, which goes back to the
// opener when the dialog closes.
Item {
    id: dialogLayer
    readonly property string kind: Dialogs.kind
    // The control that held the keyboard focus when the dialog opened.
    property Item opener: null

    anchors.fill: parent
    z: 4
    visible: kind.length > 0

    onVisibleChanged: {
        if (visible) {
            TabFocus.opened(dialogLayer)
            const focused = Window.activeFocusItem
            opener = focused && focused.keyboardControl === true ? focused : null
            if (opener)
                Qt.callLater(() => {
                    if (dialogLayer.visible && !TabFocus.inside(Window.activeFocusItem, box))
                        TabFocus.enter(box, true)
                })
        } else {
            TabFocus.closed(dialogLayer)
            if (opener && opener.visible)
                opener.forceActiveFocus()
            opener = null
        }
    }

    Rectangle {
        objectName: "dialog-backdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)

        MouseArea {
            anchors.fill: parent
            onClicked: Dialogs.close()
        }

        Item {
            id: entrance
            objectName: "dialog-in"
            property real progress: 1
            width: box.width
            height: box.height
            anchors.centerIn: parent
            anchors.verticalCenterOffset: (1 - progress) * 18
            opacity: progress

            NumberAnimation {
                id: enter
                target: entrance
                property: "progress"
                from: 0
                to: 1
                duration: 220
                easing.type: Easing.OutQuint
            }
            BoxShadow {
                preset: BoxShadow.Large
                radius: box.radius
                anchors.fill: box
                anchors.margins: -extent
            }

            Rectangle {
                id: box
                objectName: "dialog"
                readonly property real padding: Dialogs.boxPadding > 0 ? 1.25 * Ui.rem : 0
                width: Dialogs.boxWidth
                height: Math.min(content.implicitHeight + 2 * padding, Dialogs.boxMaxHeight)
                radius: Dialogs.boxRadius
                color: Pal.elevated
                clip: true

                // Presses inside the box never reach the backdrop.
                MouseArea { anchors.fill: parent }

                Flickable {
                    id: scroller
                    anchors.fill: parent
                    anchors.margins: box.padding
                    contentWidth: width
                    contentHeight: content.implicitHeight
                    interactive: Dialogs.boxScrolls && contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds

                    Loader {
                        id: content
                        width: scroller.width
                        sourceComponent: {
                            switch (dialogLayer.kind) {
                            case "prompt": return promptContent
                            case "confirm": return confirmContent
                            case "deviceSignIn": return deviceContent
                            case "browserSignIn": return browserContent
                            case "saveToPlaylist": return saveContent
                            case "update": return updateContent
                            }
                            return null
                        }
                    }
                }
            }
        }
    }

    property int openings: Dialogs.openings
    onOpeningsChanged: if (visible) enter.restart()

    Component { id: promptContent; PromptContent {} }
    Component { id: confirmContent; ConfirmContent {} }
    Component { id: deviceContent; DeviceSignInContent {} }
    Component { id: browserContent; BrowserSignInContent {} }
    Component { id: saveContent; SaveToPlaylistContent {} }
    Component { id: updateContent; UpdateContent {} }
}
