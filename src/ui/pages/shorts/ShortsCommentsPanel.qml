import QtQuick
import QtQuick.Controls
import Kelvarin

// The Shorts page's comments panel beside the rail: the header ("Comments" with the count, the
// close button, the Top and Newest chips once the list has an order to offer), then the list of the
// current Short's comments with their reply threads (the watch page's rows) and "Show more
// comments" at its end. Its state is the page's comments object (page.comments, the watch page's
// kind); every click calls one of its methods.
Rectangle {
    id: panel
    objectName: "sh-cm-panel"
    property QtObject page: null
    readonly property QtObject comments: page ? page.comments : null
    // 0 waiting for the Short's details (or turned off, with a text), 1 loading, 2 loaded, 3 failed.
    readonly property int status: comments ? comments.status : 0
    readonly property string stateText: comments ? (comments.empty ? I18n.tr("No comments yet.") : comments.text) : ""

    radius: 0.75 * Ui.rem
    color: Pal.surface
    border.width: 1
    border.color: Pal.border
    clip: true

    Column {
        id: head
        x: Ui.rem
        width: parent.width - 2 * Ui.rem
        topPadding: 0.75 * Ui.rem
        bottomPadding: 0.75 * Ui.rem
        spacing: 0.5 * Ui.rem

        Item {
            width: parent.width
            height: Math.max(titleRow.implicitHeight, close.height)
            Row {
                id: titleRow
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - close.width - 0.5 * Ui.rem
                spacing: 0.5 * Ui.rem
                Text {
                    id: heading
                    text: I18n.tr("Comments")
                    textFormat: Text.PlainText
                    color: Pal.text
                    font.pixelSize: Ui.rem
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "sh-cm-count"
                    anchors.baseline: heading.baseline
                    width: Math.max(0, titleRow.width - heading.width - titleRow.spacing)
                    visible: text.length > 0
                    text: panel.comments ? panel.comments.countText : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Pal.text_secondary
                    font.pixelSize: 0.875 * Ui.rem
                }
            }
            IconButton {
                id: close
                objectName: "sh-cm-close"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: "x"
                onClicked: panel.page.closeComments()
            }
        }
        Row {
            visible: panel.comments !== null && panel.status === 2 && (panel.comments.hasTopSort || panel.comments.hasNewestSort)
            spacing: 0.5 * Ui.rem
            ShortsSortChip {
                objectName: "sh-cm-top"
                label: I18n.tr("Top")
                active: panel.comments !== null && panel.comments.hasTopSort
                onClicked: panel.comments.selectSort(0)
            }
            ShortsSortChip {
                objectName: "sh-cm-new"
                label: I18n.tr("Newest")
                active: panel.comments !== null && panel.comments.hasNewestSort
                onClicked: panel.comments.selectSort(1)
            }
        }
    }
    Rectangle {
        y: head.height
        width: parent.width
        height: 1
        color: Pal.border
    }

    ListView {
        id: list
        objectName: "sh-cm-list"
        y: head.height + 1
        width: parent.width
        height: parent.height - y
        clip: true
        topMargin: 0.75 * Ui.rem
        bottomMargin: 0.75 * Ui.rem
        boundsBehavior: Flickable.StopAtBounds
        model: panel.comments && panel.status === 2 ? panel.comments.model : null

        header: Item {
            width: list.width
            height: panel.status === 2 && list.count > 0 ? 0 : stateText.visible ? stateText.height : spinner.height
            Spinner {
                id: spinner
                objectName: "sh-cm-loading"
                visible: panel.status === 1 || (panel.status === 0 && panel.stateText === "")
                running: visible
                implicitHeight: 6 * Ui.rem
            }
            Text {
                id: stateText
                objectName: "sh-cm-status"
                x: Ui.rem
                width: parent.width - 2 * Ui.rem
                visible: panel.stateText !== "" && (panel.status !== 2 || list.count === 0)
                text: panel.stateText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Pal.text_secondary
                font.pixelSize: 0.875 * Ui.rem
            }
        }

        delegate: Item {
            id: rowHolder
            required property var rowData
            required property int index
            // 1 rem between comments, 0.75 rem between the blocks of a thread.
            readonly property real gap: index === 0 ? 0 : ((rowData.depth || 0) > 0 ? 0.75 * Ui.rem : Ui.rem)
            width: ListView.view.width
            height: gap + row.height
            WatchCommentRow {
                id: row
                x: Ui.rem
                y: rowHolder.gap
                width: parent.width - 2 * Ui.rem
                row: rowHolder.rowData
                topGap: rowHolder.gap
                page: panel.comments
                idPrefix: "s"
            }
        }

        footer: Item {
            width: list.width
            height: more.visible ? more.height + Ui.rem : end.visible ? end.height : 0
            ListEndText {
                id: end
                objectName: "sh-cm-end"
                width: parent.width
                visible: panel.comments !== null && panel.comments.pagingEnded
            }
            Text {
                id: more
                objectName: "sh-cm-more"
                x: Ui.rem
                y: Ui.rem
                visible: panel.comments !== null && panel.comments.hasMore
                topPadding: 0.5 * Ui.rem
                bottomPadding: 0.5 * Ui.rem
                text: panel.comments && panel.comments.loadingMore ? I18n.tr("Loading…") : I18n.tr("Show more comments")
                textFormat: Text.PlainText
                color: Pal.link
                font.pixelSize: 0.875 * Ui.rem
                font.weight: Font.Medium
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.comments.loadMore()
                }
            }
        }

        ScrollBar.vertical: ScrollBar {}
    }
}
