import QtQuick
import QtQuick.Controls
import Kelvarin

// The History page: the heading, the view chips, then the list of the view shown (day headings and
// videos, or past searches) in a column at most 1100 px wide, beside a 320 px side panel with the
// search box and the three buttons. The list is a ListView of the page's rows, so only the rows on
// screen exist; it reports its geometry to the page, which reads more near the end.
Item {
    id: root
    objectName: "page-history"
    property QtObject page: null

    readonly property real pad: 1.5 * Ui.rem
    readonly property real columnWidth: Math.max(0, Math.min(width - 2 * pad, 1100))
    readonly property real columnX: Math.round((width - columnWidth) / 2)
    readonly property real panelWidth: 320
    readonly property real gap: 2 * Ui.rem
    readonly property real listWidth: Math.max(0, columnWidth - panelWidth - gap)

    ListView {
        id: list
        objectName: "hist-scroll"
        anchors.fill: parent
        clip: true
        interactive: false  // the wheel, the keys and the scrollbar move it
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: 0  // rows are made as they come into view: the first frame makes only those it shows
        topMargin: root.pad
        bottomMargin: 6 * Ui.rem
        model: root.page ? root.page.rows : null
        NoCurrentRow { list: list }  // the search box in the header keeps the focus as rows change

        function report() {
            if (count > 0 && contentHeight <= 0) return
            if (root.page) root.page.listMoved(contentHeight, height, contentY - originY)
        }
        onContentYChanged: report()
        onContentHeightChanged: report()
        onHeightChanged: report()

        header: Item {
            width: list.width
            height: heading.height + Ui.rem
            Column {
                id: heading
                x: root.columnX
                width: root.columnWidth
                spacing: Ui.rem
                SectionTitle {
                    text: I18n.tr("History")
                    font.pixelSize: 1.875 * Ui.rem
                }
                Row {
                    objectName: "hist-chips"
                    spacing: 0.5 * Ui.rem
                    Repeater {
                        model: root.page ? root.page.chips : []
                        delegate: Chip {
                            required property var modelData
                            objectName: modelData.id
                            label: modelData.label
                            selected: modelData.selected
                            onClicked: root.page.selectView(modelData.view)
                        }
                    }
                }
            }
            HistorySidePanel {
                page: root.page
                x: root.columnX + root.listWidth + root.gap
                y: heading.height + Ui.rem
                width: root.panelWidth
            }
        }

        delegate: Loader {
            id: row
            required property int kind
            required property string key
            required property string text
            required property var item
            required property int number
            required property bool flag
            x: root.columnX
            width: root.listWidth
            sourceComponent: kind === 0 ? dayRow : (kind === 1 ? videoRow : searchRow)

            Component {
                id: dayRow
                Text {
                    width: row.width
                    topPadding: Ui.rem
                    bottomPadding: Ui.rem
                    text: row.text
                    textFormat: Text.PlainText
                    color: Pal.text
                    font.pixelSize: 1.125 * Ui.rem
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
            }
            Component {
                id: videoRow
                Item {
                    implicitHeight: video.implicitHeight + Ui.rem
                    VideoRow {
                        id: video
                        item: row.item
                        thumbnailWidth: 246
                        width: row.width - remove.width - 0.5 * Ui.rem
                    }
                    IconButton {
                        id: remove
                        objectName: (row.flag ? "yhx-" : "hx-") + row.key
                        anchors.right: parent.right
                        icon: "x"
                        onClicked: row.flag ? root.page.removeAccount(row.key) : root.page.removeLocal(row.key)
                    }
                }
            }
            Component {
                id: searchRow
                Item {
                    implicitHeight: box.height + 0.25 * Ui.rem
                    Rectangle {
                        id: box
                        objectName: "sh-" + row.number
                        width: row.width
                        height: Math.max(searchText.implicitHeight, removeSearch.height) + Ui.rem
                        radius: 0.5 * Ui.rem
                        color: hover.hovered ? Pal.hover : "transparent"
                        HoverHandler {
                            id: hover
                            cursorShape: Qt.PointingHandCursor
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.page.openSearch(row.text)
                        }
                        Icon {
                            id: clock
                            x: 0.75 * Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                            name: "history"
                            width: Ui.rem
                            height: Ui.rem
                            color: Pal.text_secondary
                        }
                        Text {
                            id: searchText
                            anchors.left: clock.right
                            anchors.leftMargin: 0.75 * Ui.rem
                            anchors.right: removeSearch.left
                            anchors.rightMargin: 0.75 * Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.text
                            textFormat: Text.PlainText
                            color: Pal.text
                            font.pixelSize: 0.9375 * Ui.rem
                            elide: Text.ElideRight
                        }
                        IconButton {
                            id: removeSearch
                            objectName: "shx-" + row.number
                            anchors.right: parent.right
                            anchors.rightMargin: 0.25 * Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "x"
                            onClicked: root.page.removeSearch(row.text)
                        }
                    }
                }
            }
        }

        footer: Item {
            width: list.width
            // As tall as the side panel at least, which hangs beside the rows.
            height: Math.max(status.height, 16 * Ui.rem)
            Column {
                id: status
                x: root.columnX
                width: root.listWidth
                StatusBlock {
                    objectName: "hist-status"
                    visible: root.page !== null && root.page.statusKind === 2
                    icon: root.page ? root.page.statusIcon : ""
                    title: root.page ? root.page.statusTitle : ""
                    detail: root.page ? root.page.statusDetail : ""
                }
                LoadingPlaceholder {
                    objectName: "hist-loading"
                    visible: root.page !== null && (root.page.statusKind === 1 || root.page.trailingLoading)
                }
                ListEndText {
                    objectName: "hist-end"
                    visible: root.page !== null && root.page.statusKind === 0 && root.page.trailingEnd
                    width: parent.width
                }
            }
        }

        ScrollBar.vertical: ScrollBar {
            objectName: "page-scrollbar"
            policy: AppSettings.always_scrollbars === true ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
    }
    PageScroller {
        target: list
        pageKey: "hist-scroll"
    }
}
