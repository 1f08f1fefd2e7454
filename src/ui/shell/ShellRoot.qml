import QtQuick
import Kelvarin

// What the main window shows ("app-root"): the top bar, the tab strip from two tabs on, the body with
// the sidebar (not on Watch) and the page area, the mini player, the drawer over the Watch page, and
// the window-wide layers: toasts, the suggestion list, the downloads pop-over and the context menu,
// and the dialogs above all. In fullscreen on Watch or Shorts the page area alone fills the window.
Item {
    id: root
    objectName: "app-root"
    // The dialog layer's component, drawn above everything.
    property url dialogLayerSource
    // Whether the prompt dialog's field holds the keyboard focus.
    property bool promptFocused: false

    readonly property bool fullscreen: Shell.fullscreenLayout
    readonly property bool tabsShown: !fullscreen && Shell.tabCount >= 2
    readonly property real bodyTop: fullscreen ? 0 : 56 + (tabsShown ? 38 : 0)

    focus: true

    Keys.onPressed: event => {
        // Tab with a dialog or menu open goes into it.
        if (TabFocus.keys(root, event)) {
            event.accepted = true
            return
        }
        const focused = Window.activeFocusItem
        event.accepted = Shell.keyDown(event.key, event.text, event.modifiers, event.isAutoRepeat,
                                       topBar.searchFocused, root.promptFocused,
                                       focused !== null && focused !== root)
    }
    // A held key repeats its release as well; only the real release counts (space ends a hold).
    Keys.onReleased: event => {
        if (!event.isAutoRepeat)
            Shell.keyUp(event.key, event.text)
    }

    Connections {
        target: Shell
        function onFocusRootRequested() {
            root.forceActiveFocus()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Pal.bg
    }

    // The mouse's back and forward buttons anywhere over the window.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton | Qt.ForwardButton
        onPressed: mouse => {
            if (mouse.button === Qt.BackButton)
                Shell.goBack()
            else
                Shell.goForward()
        }
    }

    // The bar and the tab strip come first among the items, so Tab starts there (the keyboard's
    // order is the items' order), and are drawn over the page and its player, the bar over the strip
    // (its suggestions open over both).
    TopBar {
        id: topBar
        z: 1
        visible: !root.fullscreen
        width: root.width
    }

    TabStrip {
        z: 0.5
        visible: root.tabsShown
        y: 56
        width: root.width
    }

    Sidebar {
        id: sidebar
        visible: !root.fullscreen && Shell.sidebarShown
        y: root.bodyTop
        height: root.height - root.bodyTop
    }

    Item {
        id: pageArea
        objectName: "page-area"
        x: sidebar.visible ? sidebar.width : 0
        y: root.bodyTop
        width: root.width - x
        height: root.height - y
        clip: true

        // The width the pages lay their grids out in.
        Item {
            x: 1.5 * Ui.rem
            width: Math.max(0, parent.width - 3 * Ui.rem)
            height: 0
            onWidthChanged: Shell.setContentWidth(width)
            Component.onCompleted: Shell.setContentWidth(width)
        }

        Item {
            id: pageIn
            objectName: "page-in"
            anchors.fill: parent
            // A new page entity fades in once; redraws of the same page do not.
            property int pageId: Shell.pageId
            onPageIdChanged: fadeIn.restart()
            NumberAnimation {
                id: fadeIn
                target: pageIn
                property: "opacity"
                from: 0.35
                to: 1
                duration: 160
                easing.type: Easing.OutQuint
            }

            // Kept pages come back with their items as they were left (scroll position and all).
            PageHost {
                objectName: "page"
                anchors.fill: parent
                page: Shell.page
                kind: Shell.pageKind
            }
        }
    }

    // The page's player over the placeholder its Watch or Shorts page laid out.
    PlayerSlotHost {
        anchors.fill: parent
        shown: Shell.onPlayerRoute
    }

    // The hover preview over the previewed card's thumbnail.
    PreviewLayer {
        anchors.fill: parent
    }

    MiniPlayerFrame {
        anchors.fill: parent
        z: 1
        visible: Shell.miniShown && !root.fullscreen
        frame: Shell.miniFrame
        videoId: Shell.videoId
        title: Shell.videoTitle
        channelName: Shell.videoChannel
        isShort: Shell.videoIsShort
    }

    // The sidebar as a drawer over the Watch page, under the top bar.
    Item {
        z: 1
        visible: Shell.drawerOpen && !root.fullscreen
        y: 56
        width: root.width
        height: root.height - 56

        BoxShadow {
            preset: BoxShadow.Large
            anchors.fill: drawer
            anchors.margins: -extent
        }
        PanelRect {
            id: drawer
            objectName: "drawer"
            width: drawerSidebar.width + 1
            height: parent.height
            color: Pal.bg
            borderColor: Pal.border
            borderWidth: 1
            borderTop: false
            borderBottom: false
            borderLeft: false
            Sidebar {
                id: drawerSidebar
                height: parent.height
                    }
        }
        Rectangle {
            objectName: "drawer-scrim"
            x: drawer.width
            width: parent.width - x
            height: parent.height
            color: Qt.rgba(0, 0, 0, 0.45)
            MouseArea {
                anchors.fill: parent
                onClicked: Shell.closeDrawer()
            }
        }
    }

    ToastLayer {
        z: 1
        x: Ui.rem
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Ui.rem
    }

    // The search box's suggestion list lies above every ordinary element.
    Item {
        id: suggestionLayer
        z: 2
        anchors.fill: parent
        Component.onCompleted: topBar.searchPopupLayer = suggestionLayer
    }

    DownloadsPopover {
        z: 3
        anchors.fill: parent
        downloads: Shell.downloads
        open: Shell.downloadsOpen
        toggleButton: topBar.downloadsButton
        onDismissed: Shell.closeDownloads()
    }

    ContextMenuLayer {
        z: 3
        anchors.fill: parent
    }

    Loader {
        objectName: "dialog-layer"
        z: 4
        anchors.fill: parent
        source: root.dialogLayerSource
        // A closed dialog whose opener is gone gives the focus to the window's keys.
        onLoaded: item.keysHome = root
    }
}
