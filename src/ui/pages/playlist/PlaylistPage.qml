import QtQuick
import QtQuick.Controls
import Kelvarin

// The playlist page: a 360 px header panel at the left (cover, title, owner, count line, buttons,
// description) and the list at the right: the search box and the five sort chips, then one row per
// video with its place in the playlist (and, for a local playlist, move and remove buttons). The
// list is a ListView of the page's rows; the panel scrolls with it.
Item {
    id: root
    objectName: "page-playlist"
    property QtObject page: null

    readonly property real pad: 1.5 * Ui.rem
    readonly property real panelWidth: 360
    readonly property real listX: pad + panelWidth + pad
    readonly property real listWidth: Math.max(0, width - listX - pad)
    readonly property bool showRows: page !== null && page.state === 1 && !page.empty
    // Where the panel ends, in the list's content (the list is at least as long).
    readonly property real panelBottom: list.headerItem ? list.headerItem.y + pad + panel.height : 0

    ListView {
        id: list
        objectName: "pl-scroll"
        anchors.fill: parent
        clip: true
        interactive: false  // the wheel, the keys and the scrollbar move it
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        bottomMargin: 6 * Ui.rem
        model: root.showRows ? root.page.rows : null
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
            height: root.pad + listHead.height
            Column {
                id: listHead
                x: root.listX
                y: root.pad
                width: root.listWidth
                Spinner {
                    objectName: "pl-loading"
                    visible: root.page !== null && root.page.state === 0
                    running: visible
                }
                StatusBlock {
                    objectName: "pl-error"
                    visible: root.page !== null && root.page.state === 2
                    icon: "circle-alert"
                    title: "Something went wrong"
                    detail: root.page ? root.page.errorText : ""
                }
                StatusBlock {
                    objectName: "pl-empty"
                    visible: root.page !== null && root.page.empty
                    icon: "list-video"
                    title: "No videos in this playlist yet"
                    detail: ""
                }
                PlaylistToolbar {
                    visible: root.showRows
                    width: parent.width
                    page: root.page
                }
            }
        }

        delegate: Item {
            id: row
            required property string key
            required property var item
            required property int number
            x: root.listX
            width: root.listWidth
            implicitHeight: Math.max(card.implicitHeight, buttons.height) + 0.25 * Ui.rem

            Text {
                id: place
                width: 1.5 * Ui.rem
                anchors.verticalCenter: card.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: row.number + 1
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.875 * Ui.rem
            }
            CompactVideoCard {
                id: card
                x: place.width + 0.5 * Ui.rem
                width: row.width - x - (buttons.visible ? buttons.width + 0.5 * Ui.rem : 0)
                item: row.item
                overridesClick: true
                onActivated: root.page.playAt(row.number)
            }
            Row {
                id: buttons
                visible: root.page !== null && root.page.isLocal
                anchors.right: parent.right
                anchors.verticalCenter: card.verticalCenter
                spacing: 0.25 * Ui.rem
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    IconButton {
                        objectName: "up-" + row.number
                        width: 1.75 * Ui.rem
                        height: 1.75 * Ui.rem
                        icon: "chevron-up"
                        onClicked: root.page.moveUp(row.number)
                    }
                    IconButton {
                        objectName: "dn-" + row.number
                        width: 1.75 * Ui.rem
                        height: 1.75 * Ui.rem
                        icon: "chevron-down"
                        onClicked: root.page.moveDown(row.number)
                    }
                }
                IconButton {
                    objectName: "rm-" + row.number
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "trash-2"
                    onClicked: root.page.removeAt(row.number)
                }
            }
        }

        footer: Item {
            width: list.width
            height: Math.max(tail.implicitHeight, root.panelBottom - y)
            Column {
                id: tail
                x: root.listX
                width: root.listWidth
                Text {
                    objectName: "pl-no-match"
                    visible: root.page !== null && root.page.noMatch
                    width: parent.width
                    topPadding: 2 * Ui.rem
                    bottomPadding: 2 * Ui.rem
                    text: I18n.tr("No videos match")
                    textFormat: Text.PlainText
                    color: Pal.text_secondary
                    font.pixelSize: 0.875 * Ui.rem
                }
                Spinner {
                    objectName: "pl-loading-more"
                    visible: root.showRows && root.page.loadingMore
                    running: visible
                }
                ListEndText {
                    objectName: "pl-end"
                    visible: root.showRows && root.page.pagingEnded
                    width: parent.width
                }
            }
        }

        // The header panel, in the list's content so it scrolls with the rows.
        PlaylistHeaderPanel {
            id: panel
            parent: list.contentItem
            x: root.pad
            y: (list.headerItem ? list.headerItem.y : 0) + root.pad
            width: root.panelWidth
            page: root.page
        }

        ScrollBar.vertical: ScrollBar {
            objectName: "page-scrollbar"
            policy: AppSettings.always_scrollbars === true ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
    }
    PageScroller {
        target: list
        pageKey: "pl-scroll"
    }
}
