import QtQuick
import QtQuick.Controls
import Kelvarin

// The watch page: the player box and the main column (details and comments) beside the side
// column (chapters, live chat, queue, up next), or stacked when the page is narrow; in theater
// mode the player spans the page above both. In fullscreen only the player is drawn.
//
// The page scrolls as one list: its header holds the player, the details and the comments' head,
// its rows are the comments (only those near the view exist), its footer the spinner of a further
// page. The side column sits beside the header (wide) or in the footer below the comments (narrow).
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
        readonly property real gap: 1.5 * Ui.rem
        // The columns are centred: the main one beside the side one (wide) or alone (narrow).
        readonly property real mainX: Math.max(0, (root.width - mainWidth - (wide ? gap + sideWidth : 0)) / 2)
        readonly property real sideX: wide ? mainX + mainWidth + gap : mainX
    }

    // The first frame with the details draws the player and the details; what lies below and
    // beside them (the comments' head, the side column with the related videos and the panels) is
    // made from the turn of the event loop after that frame, in places that leave what the first
    // frame shows where it is. So the page answers at once and fills in without a jump.
    property bool filled: false
    // The list's geometry goes to the page once the frame after the filling has laid it out.
    property bool endCheckDue: false
    function fill() {
        filled = true
        endCheckDue = true
    }
    Connections {
        target: (!root.filled && root.page !== null && root.page.detailsStatus === 1) || root.endCheckDue
                ? root.Window.window : null
        // During a frame: what it leads to is done after it.
        function onAfterAnimating() {
            if (!root.filled) {
                Qt.callLater(root.fill)
            } else {
                root.endCheckDue = false
                Qt.callLater(list.report)
            }
        }
    }

    onVisibleChanged: if (page) page.setShown(visible)
    Component.onCompleted: if (page) page.setShown(visible)

    Connections {
        target: root.page
        function onScrollToTopRequested() { list.positionViewAtBeginning() }
    }

    // Only what is drawn is built: the fullscreen box, the theater bar, the details and each side
    // panel exist while they show.
    Loader {
        anchors.fill: parent
        active: root.fullscreen
        sourceComponent: Rectangle {
            color: "black"
            WatchPlayerBox { anchors.fill: parent; rounded: false }
        }
    }

    ListView {
        id: list
        objectName: "watch-scroll"
        anchors.fill: parent
        visible: !root.fullscreen
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: false  // the wheel, the keys and the scrollbar move it
        model: root.page ? root.page.comments.model : null

        // The list's geometry goes to the page, which asks for the next comments and related pages
        // near the end. It is reported once the change that moved it has settled (a load changes
        // the page's length, which is the old one until the new rows are laid out), and not before
        // the page is filled in: the related videos beside the details make it longer.
        function report() {
            if (root.filled && root.page && visible) root.page.listMoved(contentHeight, height, contentY - originY)
        }
        onContentHeightChanged: Qt.callLater(report)
        onHeightChanged: Qt.callLater(report)
        onVisibleChanged: Qt.callLater(report)
        // The list keeps its rows in place when the header above them changes height, so the
        // header's top moves: a page at its top (the details and the comments' head arriving over
        // rows already laid out) stays at its top.
        property bool atTop: true
        onContentYChanged: {
            atTop = contentY - originY < 1
            Qt.callLater(report)
        }
        onOriginYChanged: if (atTop && contentY !== originY) contentY = originY

        header: Item {
            id: head
            objectName: "watch-columns"
            width: list.width
            height: mainColumn.y + mainColumn.height
            property alias sideSlot: sideSlot

            // Theater: the player across the page on black.
            Loader {
                active: root.theater
                width: parent.width
                height: root.theater ? root.sizes.playerHeight : 0
                sourceComponent: Rectangle {
                    color: "black"
                    WatchPlayerBox {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: root.sizes.playerWidth
                        height: root.sizes.playerHeight
                        rounded: false
                    }
                }
            }

            Column {
                id: mainColumn
                objectName: "watch-main"
                x: root.sizes.mainX
                y: root.theater ? root.sizes.playerHeight : root.sizes.gap
                width: root.sizes.mainWidth
                WatchPlayerBox {
                    visible: !root.theater
                    width: root.sizes.playerWidth
                    height: root.theater ? 0 : root.sizes.playerHeight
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
                PillButton {
                    objectName: "w-retry"
                    visible: root.page && root.page.detailsStatus === 2
                    icon: "refresh-cw"
                    label: "Retry"
                    onClicked: root.page.retryDetails()
                }
                Loader {
                    width: parent.width
                    active: root.page !== null && root.page.detailsStatus === 1
                    sourceComponent: Column {
                        WatchDetails { page: root.page; width: parent.width }
                        Loader {
                            width: parent.width
                            visible: AppSettings.hide_comments !== true
                            active: root.filled
                            sourceComponent: WatchCommentsHead { comments: root.page.comments }
                        }
                    }
                }
            }

            // The side column's place beside the main one.
            Item {
                id: sideSlot
                x: root.sizes.sideX
                y: root.theater ? root.sizes.playerHeight : root.sizes.gap
                width: root.sizes.sideWidth
            }
        }

        delegate: Item {
            id: rowHolder
            required property var rowData
            // 1.5 rem between comments, 0.75 rem between the blocks of a thread.
            readonly property real gap: (rowData.depth || 0) > 0 ? 0.75 * Ui.rem : 1.5 * Ui.rem
            width: ListView.view.width
            height: gap + commentRow.height
            WatchCommentRow {
                id: commentRow
                x: root.sizes.mainX
                y: rowHolder.gap
                width: root.sizes.mainWidth
                row: rowHolder.rowData
                topGap: rowHolder.gap
                page: root.page ? root.page.comments : null
                // While a new order loads, the old rows keep their place (the page does not move) unseen.
                visible: !(root.page && root.page.comments.reloading)
            }
        }

        footer: Item {
            id: foot
            width: list.width
            property alias sideSlot: footSlot
            readonly property bool loadingMore: root.page !== null && root.page.comments.loadingMore
            readonly property bool pagingEnded: root.page !== null && root.page.comments.pagingEnded
            readonly property real mainBottom: loadingMore ? moreSpinner.y + moreSpinner.height
                                             : pagingEnded ? commentsEnd.y + commentsEnd.height : 0
            // Wide: down to the end of the longer column; narrow: the side column below the comments.
            readonly property real wantedHeight: (root.sizes.wide
                     ? Math.max(mainBottom, (list.headerItem ? list.headerItem.y + list.headerItem.sideSlot.y : 0)
                                            + side.height - y)
                     : footSlot.y + side.height) + 6 * Ui.rem
            // The list places its footer while it lays out, and places it again when the footer's
            // height changes; so the height follows the place after the layout is done, not inside it.
            function fit() { height = wantedHeight }
            onWantedHeightChanged: Qt.callLater(fit)
            Component.onCompleted: fit()

            Spinner {
                id: moreSpinner
                objectName: "c-loading-more"
                x: root.sizes.mainX
                width: root.sizes.mainWidth
                y: root.sizes.gap
                visible: foot.loadingMore
            }
            ListEndText {
                id: commentsEnd
                objectName: "c-end"
                x: root.sizes.mainX
                width: root.sizes.mainWidth
                y: root.sizes.gap
                visible: !foot.loadingMore && foot.pagingEnded
            }
            Item {
                id: footSlot
                x: root.sizes.sideX
                y: foot.mainBottom + root.sizes.gap
                width: root.sizes.sideWidth
            }
        }

        ScrollBar.vertical: ScrollBar {
            objectName: "page-scrollbar"
            policy: AppSettings.always_scrollbars === true ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
    }
    PageScroller {
        target: list
        pageKey: "watch-scroll"
    }

    // One side column, placed in the header's slot or the footer's.
    Column {
        id: side
        objectName: "watch-side"
        parent: root.sizes.wide ? (list.headerItem ? list.headerItem.sideSlot : null)
                                : (list.footerItem ? list.footerItem.sideSlot : null)
        width: root.sizes.sideWidth
        topPadding: root.theater ? 0.75 * Ui.rem : 0
        Loader {
            width: parent.width
            active: root.filled && root.page !== null && root.page.chaptersPanelOpen
            sourceComponent: WatchChaptersPanel { page: root.page }
        }
        Loader {
            width: parent.width
            active: root.filled && root.page !== null && root.page.chat.available
            sourceComponent: WatchChatPanel { page: root.page }
        }
        Loader {
            width: parent.width
            active: root.filled && root.page !== null && root.page.queueLength >= 2
            sourceComponent: WatchQueuePanel { page: root.page }
        }
        Loader {
            width: parent.width
            active: root.filled && root.page !== null && root.page.detailsStatus === 1
            sourceComponent: WatchUpNext { page: root.page; viewport: list }
        }
    }
}
