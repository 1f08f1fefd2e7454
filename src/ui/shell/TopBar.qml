import QtQuick
import QtQuick.Controls
import Kelvarin

// The 56 px bar across the top that is also the window's caption: menu, back and refresh, the
// logo, the search box between two drag areas, the downloads button, settings, the account or
// "Sign in", and the window buttons.
Rectangle {
    id: bar
    objectName: "topbar"
    readonly property alias downloadsButton: dl
    readonly property alias searchFocused: search.inputFocused
    property alias searchPopupLayer: search.popupLayer

    function focusSearch() {
        search.focusField()
    }

    height: 56
    color: Pal.bg

    // The drag areas give up their width first (down to 24 px each), then the search box shrinks
    // from 640 to 220 px; in a narrower window the product name, the "Sign in" label, the refresh
    // button and the logo go, in that order (ShellRules.fitTopBar). The widths are those of the
    // groups with everything shown, so what the fit hides never feeds back into it.
    TextMetrics {
        id: kelMetrics
        text: "Kel"
        font.pixelSize: 1.125 * Ui.rem
        font.weight: Font.Bold
    }
    TextMetrics {
        id: varinMetrics
        text: "varin"
        font.pixelSize: 1.125 * Ui.rem
        font.weight: Font.Bold
    }
    TextMetrics {
        id: signInMetrics
        text: I18n.tr("Sign in")
        font.pixelSize: 0.875 * Ui.rem
        font.weight: Font.Medium
    }
    readonly property real titleWidth: kelMetrics.advanceWidth + 5 + varinMetrics.advanceWidth
    readonly property real logoWidth: 0.5 * Ui.rem + 28
    readonly property real signInWidth: 1.25 * Ui.rem + 0.5 * Ui.rem + signInMetrics.advanceWidth + 1.5 * Ui.rem
    // padding, three buttons with their gaps, the logo with the name
    readonly property real leftWidth: Ui.rem + 3 * (2.5 + 0.5) * Ui.rem + logoWidth + 0.25 * Ui.rem + titleWidth
    // downloads and settings, the account or "Sign in" with its margin, drag-c, the window
    // buttons, and the four gaps between them
    readonly property real rightWidth: 5 * Ui.rem + (Shell.signedIn ? 2.75 * Ui.rem : signInWidth + 0.5 * Ui.rem)
                                       + 0.75 * Ui.rem + 3 * 46 + 4 * 0.25 * Ui.rem
    readonly property var fit: ShellRules.fitTopBar(width, leftWidth, rightWidth, 0.25 * Ui.rem + titleWidth,
                                                    Shell.signedIn ? 0 : signInWidth - 2.25 * Ui.rem,
                                                    3 * Ui.rem, logoWidth + 0.5 * Ui.rem)
    readonly property real searchWidth: fit.search
    readonly property real dragWidth: fit.drag

    component DragArea: MouseArea {
        height: 56
        onPressed: Shell.windowControls.startMove()
    }

    // The bar's icon-only buttons: the label names each for assistive tools and shows in a tooltip
    // under the resting pointer.
    component LabelledButton: IconButton {
        property string label
        Accessible.name: label
        Accessible.role: Accessible.Button
        ToolTip.visible: hovered
        ToolTip.delay: Ui.toolTipDelay
        ToolTip.text: label
    }

    component WindowButton: Rectangle {
        id: wb
        property string icon
        property string label
        property bool closeButton: false
        signal clicked()
        width: 46
        height: 56
        color: wbArea.containsMouse ? (closeButton ? "#C42B1C" : Pal.hover) : "transparent"
        Accessible.name: label
        Accessible.role: Accessible.Button
        ToolTip.visible: wbArea.containsMouse
        ToolTip.delay: Ui.toolTipDelay
        ToolTip.text: label
        Icon {
            anchors.centerIn: parent
            width: Ui.rem
            height: Ui.rem
            name: wb.icon
            color: wb.closeButton && wbArea.containsMouse ? "white" : Pal.text
        }
        MouseArea {
            id: wbArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: wb.clicked()
        }
        KeyFocus { onActivated: wb.clicked() }
    }

    Row {
        id: left
        x: Ui.rem
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.5 * Ui.rem

        LabelledButton {
            objectName: "menu"
            icon: "menu"
            label: I18n.tr("Menu")
            onClicked: Shell.menuClicked()
        }
        LabelledButton {
            objectName: "back"
            icon: "arrow-left"
            label: I18n.tr("Back")
            opacity: Shell.backEnabled ? 1 : 0.35
            onClicked: Shell.goBack()
        }
        LabelledButton {
            objectName: "refresh"
            visible: bar.fit.refresh
            icon: "rotate-cw"
            label: I18n.tr("Refresh")
            onClicked: Shell.reloadPage()
        }
        Item {
            objectName: "logo"
            visible: bar.fit.logo
            width: logoRow.width + 0.5 * Ui.rem
            height: 2.5 * Ui.rem
            Row {
                id: logoRow
                x: 0.5 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.25 * Ui.rem
                BrandLogo {
                    size: 28
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppTitle {
                    visible: bar.fit.title
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: Shell.goHome()
            }
            KeyFocus { onActivated: Shell.goHome() }
        }
    }

    DragArea {
        objectName: "drag-l"
        x: left.x + left.width
        width: bar.dragWidth
    }

    SearchField {
        id: search
        x: left.x + left.width + bar.dragWidth
        width: bar.searchWidth
        anchors.verticalCenter: parent.verticalCenter
    }

    DragArea {
        objectName: "drag-r"
        x: search.x + search.width
        width: bar.dragWidth
    }

    Row {
        id: right
        anchors.right: parent.right
        height: parent.height
        spacing: 0.25 * Ui.rem

        Rectangle {
            id: dl
            objectName: "dl"
            anchors.verticalCenter: parent.verticalCenter
            width: 2.5 * Ui.rem
            height: 2.5 * Ui.rem
            radius: width / 2
            color: Shell.downloadsOpen || dlArea.containsMouse ? Pal.hover : "transparent"
            readonly property bool active: Shell.downloads.activeCount > 0
            Accessible.name: I18n.tr("Downloads")
            Accessible.role: Accessible.Button
            // Named in a tooltip while its pop-over is closed.
            ToolTip.visible: dlArea.containsMouse && !Shell.downloadsOpen
            ToolTip.delay: Ui.toolTipDelay
            ToolTip.text: I18n.tr("Downloads")

            Icon {
                visible: !dl.active
                anchors.centerIn: parent
                name: "download"
            }

            Icon {
                id: bob
                objectName: "dl-bob"
                visible: dl.active
                anchors.centerIn: parent
                name: "arrow-down-to-line"
                color: Pal.accent
                property real phase: 0
                // Pulses between 0.35 and 1 once every 1.1 s.
                opacity: {
                    const s = Math.sin(2 * Math.PI * phase)
                    return 0.35 + 0.65 * (((s + s * s * s) / 2 + 1) / 2)
                }
                NumberAnimation on phase {
                    running: dl.active
                    from: 0
                    to: 1
                    duration: 1100
                    loops: Animation.Infinite
                }
            }

            Rectangle {
                objectName: "dl-track"
                visible: dl.active
                anchors.left: parent.left
                anchors.leftMargin: 9
                anchors.right: parent.right
                anchors.rightMargin: 9
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 5
                height: 3
                radius: 1.5
                color: Pal.border
                Rectangle {
                    objectName: "dl-fill"
                    width: parent.width * Shell.downloads.activeFill
                    height: parent.height
                    radius: 1.5
                    color: Pal.accent
                }
            }

            Rectangle {
                id: badge
                objectName: "dl-badge"
                visible: dl.active
                anchors.top: parent.top
                anchors.topMargin: 1
                anchors.right: parent.right
                width: Math.max(16, count.implicitWidth + 8)
                height: 16
                radius: 8
                color: Pal.accent
                Text {
                    id: count
                    anchors.centerIn: parent
                    text: Shell.downloads.activeCount
                    color: "white"
                    font.pixelSize: 10
                    font.weight: Font.Bold
                }
                // Fades in again whenever the count changes.
                property string key: Shell.downloads.badgeKey
                onKeyChanged: fade.restart()
                NumberAnimation on opacity {
                    id: fade
                    from: 0
                    to: 1
                    duration: 350
                    easing.type: Easing.OutQuint
                }
            }

            MouseArea {
                id: dlArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: Shell.toggleDownloads()
            }
            KeyFocus { onActivated: Shell.toggleDownloads() }
        }

        LabelledButton {
            objectName: "settings"
            anchors.verticalCenter: parent.verticalCenter
            icon: "settings"
            label: I18n.tr("Settings")
            onClicked: Shell.openSettings()
        }

        Item {
            width: account.visible ? account.width + 0.25 * Ui.rem : signIn.width + 0.5 * Ui.rem
            height: parent.height

            Rectangle {
                id: account
                objectName: "account"
                visible: Shell.signedIn
                x: 0.25 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                width: 2.5 * Ui.rem
                height: 2.5 * Ui.rem
                radius: width / 2
                color: accountArea.containsMouse ? Pal.hover : "transparent"
                Avatar {
                    anchors.centerIn: parent
                    size: 30
                    name: Shell.accountName
                    url: Shell.accountAvatar
                }
                MouseArea {
                    id: accountArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: mouse => {
                        const p = mapToItem(null, mouse.x, mouse.y)
                        Shell.openAccountMenu(p.x, p.y)
                    }
                }
                // From the keyboard the menu opens under the button's left edge.
                KeyFocus {
                    onActivated: {
                        const p = account.mapToItem(null, 0, account.height)
                        Shell.openAccountMenu(p.x, p.y)
                    }
                }
            }

            Rectangle {
                id: signIn
                objectName: "sign-in"
                visible: !Shell.signedIn
                x: 0.5 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                // Without its label (a narrow window) the button is a circle round the icon.
                width: signInLabel.visible ? signInRow.width + 1.5 * Ui.rem : height
                height: 2.25 * Ui.rem
                radius: height / 2
                color: signInArea.containsMouse ? Pal.hover : "transparent"
                border.width: 1
                border.color: Pal.border
                Row {
                    id: signInRow
                    anchors.centerIn: parent
                    spacing: 0.5 * Ui.rem
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "circle-user"
                        color: Pal.link
                    }
                    Text {
                        id: signInLabel
                        visible: bar.fit.signInLabel
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.tr("Sign in")
                        color: Pal.link
                        font.pixelSize: 0.875 * Ui.rem
                        font.weight: Font.Medium
                    }
                }
                MouseArea {
                    id: signInArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Shell.signIn()
                }
                // Without its label the button names itself in a tooltip.
                ToolTip.visible: signInArea.containsMouse && !signInLabel.visible
                ToolTip.delay: Ui.toolTipDelay
                ToolTip.text: I18n.tr("Sign in")
                KeyFocus { onActivated: Shell.signIn() }
            }
        }

        DragArea {
            objectName: "drag-c"
            width: 0.75 * Ui.rem
        }

        Row {
            WindowButton {
                objectName: "win-min"
                icon: "minus"
                label: I18n.tr("Minimize")
                onClicked: Shell.windowControls.minimize()
            }
            WindowButton {
                objectName: "win-max"
                icon: Shell.windowControls.maximized ? "copy" : "square"
                label: Shell.windowControls.maximized ? I18n.tr("Restore") : I18n.tr("Maximize")
                onClicked: Shell.windowControls.toggleMaximized()
            }
            WindowButton {
                objectName: "win-close"
                icon: "x"
                label: I18n.tr("Close")
                closeButton: true
                onClicked: Shell.windowControls.close()
            }
        }
    }
}
