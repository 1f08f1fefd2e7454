import QtQuick
import Kelvarin

// The Channel page: a spinner or the failure while the header loads, then one column of the
// page's width: the header (ChannelHeader), the tab row with the "Search channel" box, and the
// list of the tab or the search as a card grid (Shorts in their own cards on the Shorts tab), with
// its loading, failure and empty states and a spinner while more load. The grid is a list of rows,
// so only the rows on screen exist; it reports its geometry to the page, which asks for the next
// page near the end.
Item {
    id: root
    objectName: "page-channel"
    property QtObject page: null

    readonly property int headerState: page ? page.headerState : 0

    function relayout() { if (page) page.setLayout(width, Ui.rem) }
    onWidthChanged: relayout()
    Component.onCompleted: relayout()
    Connections {
        target: Ui
        function onRemChanged() { root.relayout() }
    }

    Spinner {
        objectName: "ch-loading"
        y: 2 * Ui.rem
        visible: root.headerState === 0
        running: visible
    }
    StatusBlock {
        objectName: "ch-error"
        visible: root.headerState === 2
        icon: "circle-alert"
        title: "Something went wrong"
        detail: root.page ? root.page.headerError : ""
    }

    CardGrid {
        id: grid
        objectName: "ch-scroll"
        anchors.fill: parent
        visible: root.headerState === 1
        list: root.page ? root.page.items : null
        columnWidth: root.page ? root.page.columnWidth : 1000
        minCardWidth: root.page ? root.page.minCardWidth : 280
        showChannel: root.page ? root.page.showChannel : false
        pageKey: "ch-scroll"
        view.topMargin: Ui.rem
        view.bottomMargin: 6 * Ui.rem

        header: Column {
            x: grid.columnX
            width: grid.columnWidth
            spacing: Ui.rem
            bottomPadding: Ui.rem
            readonly property int contentState: root.page ? root.page.contentState : 0

            ChannelHeader {
                width: parent.width
                page: root.page
            }
            ChannelTabRow {
                width: parent.width
                page: root.page
            }
            Spinner {
                objectName: "ch-list-loading"
                visible: parent.contentState === 0
                running: visible
            }
            StatusBlock {
                objectName: "ch-list-error"
                visible: parent.contentState === 2
                icon: "circle-alert"
                title: "Something went wrong"
                detail: root.page ? root.page.contentError : ""
            }
            StatusBlock {
                objectName: "ch-empty"
                visible: root.page !== null && root.page.listEmpty
                icon: "video-off"
                title: "This channel has no content here"
            }
        }
        footer: Item {
            x: grid.columnX
            width: grid.columnWidth
            height: more.visible ? more.implicitHeight : end.visible ? end.implicitHeight : 0
            Spinner {
                id: more
                objectName: "ch-loading-more"
                // The Shorts grid shows no spinner of its own.
                visible: root.page !== null && root.page.loadingMore && !root.page.shortsLayout
                running: visible
            }
            ListEndText {
                id: end
                objectName: "ch-end"
                width: parent.width
                visible: root.page !== null && root.page.pagingEnded
            }
        }
    }

    function report() {
        const v = grid.view
        // Rows just added are not laid out yet: the geometry comes once they are.
        const frame = (v.headerItem ? v.headerItem.height : 0) + (v.footerItem ? v.footerItem.height : 0)
        if (v.count > 0 && v.contentHeight <= frame) return
        if (page && grid.visible)
            page.listMoved(v.contentHeight + v.topMargin + v.bottomMargin, v.height, v.contentY - v.originY + v.topMargin)
    }
    // The geometry goes to the page a moment after it changed, once the rows just made have their
    // heights (a row's cards are laid out after it is placed; before, the list seems shorter).
    Timer {
        id: reportSoon
        interval: 50
        onTriggered: root.report()
    }
    function geometryChanged() { if (!reportSoon.running) reportSoon.start() }
    // A list keeps its rows in place when its header grows or shrinks (the banner arrives, "Show
    // more", a tab's state), which moves its top above the window: a list at its top stays there.
    property bool atTop: true
    Connections {
        target: grid.view
        function onOriginYChanged() {
            if (root.atTop) grid.view.contentY = grid.view.originY - grid.view.topMargin
        }
        function onContentYChanged() {
            root.atTop = grid.view.contentY - grid.view.originY <= 0.5 - grid.view.topMargin
            root.geometryChanged()
        }
        function onContentHeightChanged() { root.geometryChanged() }
        function onHeightChanged() { root.geometryChanged() }
    }
    Connections {
        target: grid
        function onVisibleChanged() { root.geometryChanged() }
    }
    Connections {
        target: root.page
        function onListReset() { grid.view.positionViewAtBeginning() }
    }
}
