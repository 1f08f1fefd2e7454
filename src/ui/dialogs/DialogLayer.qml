import QtQuick
import Kelvarin

// The dialog layer: over the whole root view and above everything else in it, the dimmed backdrop
// ("dialog-backdrop") with the open dialog's box ("dialog") in its middle, fading in and sliding up
// 18 px over 220 ms ("dialog-in") each time a dialog opens. A press on the backdrop outside the box
// closes the dialog; presses inside the box stay there. The root view places it last, filling the
// root; it draws the `Dialogs` singleton. While a dialog is open, Tab and Shift+Tab go round its own
// controls; opened from the keyboard, its first control takes the focus. Every dialog, however it
// was opened and closed, gives the keyboard focus back to where it was when it opened (a text field,
// a control, the window itself), or to `keysHome` when that place is gone or no longer shown.
Item {
    id: dialogLayer
    readonly property string kind: Dialogs.kind
    // What held the keyboard focus when the dialog opened.
    property Item opener: null
    // The item of the window's own keys (the shell's root), given by the one who places the layer.
    property Item keysHome: null
    // Where the keyboard focus is outside the layer, followed as it moves: a dialog's content may
    // take the focus before the layer hears that it opened.
    property Item focusOutside: null

    function followFocus() {
        const focused = Window.activeFocusItem
        if (focused && !TabFocus.inside(focused, dialogLayer))
            focusOutside = focused
    }
    Connections {
        target: dialogLayer.Window.window
        function onActiveFocusItemChanged() { dialogLayer.followFocus() }
    }
    Component.onCompleted: followFocus()

    anchors.fill: parent
    z: 4
    visible: kind.length > 0

    onVisibleChanged: {
        if (visible) {
            TabFocus.opened(dialogLayer)
            opener = focusOutside
            if (opener && opener.keyboardControl === true)
                Qt.callLater(() => {
                    if (dialogLayer.visible && !TabFocus.inside(Window.activeFocusItem, box))
                        TabFocus.enter(box, true)
                })
        } else {
            TabFocus.closed(dialogLayer)
            const back = opener && opener.visible && opener.Window.window === dialogLayer.Window.window ? opener : keysHome
            opener = null
            if (back)
                back.forceActiveFocus()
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
