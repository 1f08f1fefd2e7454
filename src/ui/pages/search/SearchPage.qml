import QtQuick
import QtQuick.Controls
import Kelvarin

// The Search page: the result-type tabs and the Filters button, the filter panel when open, then the
// results' state or their rows (a video row, channel or playlist card each, one Shorts shelf, the
// empty block, a spinner while more load). The rows are a ListView, so only those on screen exist;
// the tabs and the panel are its header and scroll with it. The list reports its geometry to the
// page, which asks for the next page near the end.
Item {
    id: root
    objectName: "page-search"
    property QtObject page: null

    readonly property real sideMargin: 1.5 * Ui.rem
    readonly property real columnWidth: page ? page.columnWidth : 1000
    readonly property real columnX: Math.max(sideMargin, (width - columnWidth) / 2)

    function relayout() { if (page) page.setLayout(width, Ui.rem) }
    onWidthChanged: relayout()
    Component.onCompleted: relayout()
    Connections {
        target: Ui
        function onRemChanged() { root.relayout() }
    }

    ListView {
        id: list
        objectName: "search-scroll"
        anchors.fill: parent
        clip: true
        topMargin: Ui.rem
        bottomMargin: 6 * Ui.rem
        spacing: Ui.rem
        boundsBehavior: Flickable.StopAtBounds
        interactive: false  // the wheel, the keys and the scrollbar move it
        model: root.page ? root.page.rows : null

        function report() {
            // Rows just added are not laid out yet: the geometry comes once they are.
            if (count > 0 && contentHeight <= (headerItem ? headerItem.height : 0)) return
            if (root.page && visible)
                root.page.listMoved(contentHeight + topMargin + bottomMargin, height, contentY - originY + topMargin)
        }
        // The geometry goes to the page a moment after it changed, once the rows just made have
        // their heights (a row is laid out after it is placed; before, the list seems shorter).
        function geometryChanged() { if (!reportSoon.running) reportSoon.start() }
        // A list keeps its rows in place when its header grows or shrinks (the filter panel opens,
        // an answer replaces the spinner), which moves its top above the window: a list at its top
        // stays there.
        property bool atTop: true
        onOriginYChanged: if (atTop) contentY = originY - topMargin
        onContentYChanged: {
            atTop = contentY - originY <= 0.5 - topMargin
            geometryChanged()
        }
        onContentHeightChanged: geometryChanged()
        onHeightChanged: geometryChanged()
        Timer {
            id: reportSoon
            interval: 50
            onTriggered: list.report()
        }

        header: Column {
            id: head
            x: root.columnX
            width: root.columnWidth
            spacing: Ui.rem
            bottomPadding: Ui.rem
            readonly property int state: root.page ? root.page.state : 0

            Item {
                width: parent.width
                height: Math.max(tabs.implicitHeight, filtersButton.height)
                // The tabs scroll sideways rather than run under the button in a narrow window.
                Flickable {
                    anchors.left: parent.left
                    anchors.right: filtersButton.left
                    anchors.rightMargin: Ui.rem
                    height: parent.height
                    contentWidth: tabs.implicitWidth
                    contentHeight: height
                    clip: true
                    interactive: contentWidth > width
                    boundsBehavior: Flickable.StopAtBounds
                    Row {
                        id: tabs
                        objectName: "search-tabs"
                        spacing: 0.5 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        Repeater {
                            model: root.page ? root.page.tabs : []
                            delegate: Chip {
                                required property var modelData
                                objectName: modelData.id
                                label: modelData.label
                                selected: modelData.selected
                                onClicked: root.page.selectTab(modelData.value)
                            }
                        }
                    }
                }
                PillButton {
                    id: filtersButton
                    objectName: "filters"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "sliders-horizontal"
                    label: root.page ? root.page.filtersLabel : "Filters"
                    onClicked: root.page.toggleFilters()
                }
            }
            SearchFilterPanel {
                visible: root.page !== null && root.page.showFilters
                width: parent.width
                groups: root.page ? root.page.filterGroups : []
                onChosen: id => root.page.chooseOption(id)
            }
            Spinner {
                objectName: "search-loading"
                visible: head.state === 0
                running: visible
            }
            StatusBlock {
                objectName: "search-error"
                visible: head.state === 2
                icon: "circle-alert"
                title: "Something went wrong"
                detail: root.page ? root.page.errorText : ""
            }
        }

        delegate: Loader {
            id: rowLoader
            required property var rowData
            required property int index
            readonly property int kind: rowData.kind
            readonly property var items: rowData.items
            x: root.columnX
            width: root.columnWidth
            // A row that changes its kind may be given its new kind before its new entries.
            sourceComponent: kind >= 3 || items.length > 0
                             ? [videoRow, channelRow, playlistRow, shelfRow, emptyRow, loadingRow, endRow][kind] : null

            Component {
                id: videoRow
                VideoRow {
                    item: rowLoader.items[0]
                    thumbnailWidth: root.page ? root.page.thumbnailWidth : 360
                }
            }
            Component {
                id: channelRow
                ChannelCard { item: rowLoader.items[0] }
            }
            Component {
                id: playlistRow
                PlaylistCard { item: rowLoader.items[0] }
            }
            Component {
                id: shelfRow
                Column {
                    objectName: "search-shorts"
                    spacing: 0.75 * Ui.rem
                    Rectangle { width: parent.width; height: 1; color: Pal.border }
                    Row {
                        spacing: 0.5 * Ui.rem
                        topPadding: 0.25 * Ui.rem
                        Icon {
                            name: "zap"
                            color: Pal.accent
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        SectionTitle {
                            text: "Shorts"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Item {
                        width: parent.width
                        height: shorts.implicitHeight
                        clip: true
                        Row {
                            id: shorts
                            spacing: Ui.rem
                            Repeater {
                                model: rowLoader.items
                                delegate: ShortCard {
                                    required property var modelData
                                    item: modelData
                                    cardWidth: 190
                                }
                            }
                        }
                    }
                    Item { width: 1; height: 0.25 * Ui.rem }
                    Rectangle { width: parent.width; height: 1; color: Pal.border }
                }
            }
            Component {
                id: emptyRow
                StatusBlock {
                    objectName: "search-empty"
                    icon: "search-x"
                    title: "No results found"
                    detail: I18n.tr("Try different keywords or remove filters")
                }
            }
            Component {
                id: loadingRow
                Spinner { objectName: "search-loading-more" }
            }
            Component {
                id: endRow
                ListEndText { objectName: "search-end" }
            }
        }

        ScrollBar.vertical: ScrollBar {
            objectName: "page-scrollbar"
            policy: AppSettings.always_scrollbars === true ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
    }
    PageScroller {
        target: list
        pageKey: "search-scroll"
    }

    Connections {
        target: root.page
        function onListReset() { list.positionViewAtBeginning() }
    }
}
