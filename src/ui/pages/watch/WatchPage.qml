import QtQuick
import Kelvarin

// The watch page: the player box and the main column (details and comments) beside the side
// column (chapters, live chat, queue, up next), or stacked when the page is narrow; in theater
// mode the player spans the page above both. In fullscreen only the player is drawn.
Item {
    id: root
    objectName: "watch-page"
    property QtObject page: null
    readonly property bool theater: AppSettings.theater_mode === true
    readonly property bool fullscreen: page !== null && page.fullscreen
    // The layout's sizes for the page's width and height (the page's own rules).
    readonly property QtObject sizes: QtObject {
        readonly property bool wide: root.page !== null && root.page.layoutValue(0, root.width, root.height, root.theater) > 0
        readonly property real mainWidth: root.page ? root.page.layoutValue(1, root.width, root.height, root.theater) : 0
        readonly property real sideWidth: root.page ? root.page.layoutValue(2, root.width, root.height, root.theater) : 0
        readonly property real playerWidth: root.page ? root.page.layoutValue(3, root.width, root.height, root.theater) : 0
        readonly property real playerHeight: root.page ? root.page.layoutValue(4, root.width, root.height, root.theater) : 0
    }

    onVisibleChanged: if (page) page.setShown(visible)
    Component.onCompleted: if (page) page.setShown(visible)

    Connections {
        target: root.page
        function onScrollToTopRequested() { scroll.flickable.contentY = 0 }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.fullscreen
        color: "black"
        WatchPlayerBox { anchors.fill: parent; rounded: false }
    }

    PageScroll {
        id: scroll
        pageKey: "watch-scroll"
        anchors.fill: parent
        visible: !root.fullscreen

        // Near the end (or with content shorter than the page) the next pages load.
        readonly property real maxY: Math.max(0, flickable.contentHeight - flickable.height)
        readonly property bool nearEnd: (maxY > 0 && flickable.contentY >= maxY - 600) || (maxY === 0 && flickable.height > 0)
        onNearEndChanged: if (nearEnd && root.page) root.page.nearEnd()
        Connections {
            target: root.page
            function onCommentsChanged() { if (scroll.nearEnd) root.page.nearEnd() }
            function onDetailsChanged() { if (scroll.nearEnd) root.page.nearEnd() }
        }

        // Theater: the player across the page on black.
        Rectangle {
            visible: root.theater
            width: parent.width
            height: visible ? root.sizes.playerHeight : 0
            color: "black"
            WatchPlayerBox {
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.sizes.playerWidth
                height: root.sizes.playerHeight
                rounded: false
            }
        }

        Item {
            width: parent.width
            height: grid.height + 6 * Ui.rem + (root.theater ? 0 : 1.5 * Ui.rem)

            Grid {
                id: grid
                objectName: "watch-columns"
                y: root.theater ? 0 : 1.5 * Ui.rem
                anchors.horizontalCenter: parent.horizontalCenter
                columns: root.sizes.wide ? 2 : 1
                columnSpacing: 1.5 * Ui.rem
                rowSpacing: 1.5 * Ui.rem

                Column {
                    id: mainColumn
                    objectName: "watch-main"
                    width: root.sizes.mainWidth
                    WatchPlayerBox {
                        visible: !root.theater
                        width: root.sizes.playerWidth
                        height: visible ? root.sizes.playerHeight : 0
                        rounded: true
                    }
                    Spinner {
                        visible: root.page && root.page.detailsStatus === 0
                    }
                    Text {
                        objectName: "w-error"
                        visible: root.page && root.page.detailsStatus === 2
                        width: parent.width
                        topPadding: Ui.rem
                        bottomPadding: Ui.rem
                        text: root.page ? root.page.detailsError : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Pal.text_secondary
                        font.pixelSize: 0.875 * Ui.rem
                    }
                    Column {
                        width: parent.width
                        visible: root.page !== null && root.page.detailsStatus === 1
                        WatchDetails { page: root.page; width: parent.width }
                        WatchComments { page: root.page; width: parent.width }
                    }
                }

                Column {
                    objectName: "watch-side"
                    width: root.sizes.sideWidth
                    topPadding: root.theater ? 0.75 * Ui.rem : 0
                    WatchChaptersPanel { page: root.page; width: parent.width }
                    WatchChatPanel { page: root.page; width: parent.width }
                    WatchQueuePanel { page: root.page; width: parent.width }
                    WatchUpNext { page: root.page; width: parent.width }
                }
            }
        }
    }
}
