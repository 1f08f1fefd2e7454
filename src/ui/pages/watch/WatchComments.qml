import QtQuick
import Kelvarin

// The head of the comments under the details: the count and the order chips (Top, Timed, Newest)
// and, in timed mode, the status line; or the section's state (turned off, loading, failed). The
// comments themselves are the rows of the page's list (WatchPage.qml, WatchCommentRow.qml).
Column {
    id: section
    objectName: "w-comments"
    property QtObject page: null
    readonly property int status: page ? page.commentsStatus : 0
    visible: AppSettings.hide_comments !== true

    Text {
        objectName: "c-status"
        visible: section.status === 0 || section.status === 3
        width: parent.width
        topPadding: Ui.rem
        bottomPadding: Ui.rem
        text: section.page ? section.page.commentsText : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Pal.text_secondary
        font.pixelSize: 0.875 * Ui.rem
    }
    Spinner { visible: section.status === 1 }

    Column {
        visible: section.status === 2
        width: parent.width
        spacing: 1.5 * Ui.rem
        topPadding: 1.5 * Ui.rem

        Row {
            spacing: 1.5 * Ui.rem
            Text {
                objectName: "c-header"
                anchors.verticalCenter: parent.verticalCenter
                text: section.page ? section.page.commentsHeader : ""
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: 1.25 * Ui.rem
                font.weight: Font.Bold
            }
            Row {
                spacing: 0.5 * Ui.rem
                Chip {
                    objectName: "c-top"
                    visible: section.page && section.page.hasTopSort
                    label: I18n.tr("Top")
                    selected: section.page && !section.page.timedComments && section.page.commentSort === 0
                    onClicked: section.page.selectCommentSort(0)
                }
                Chip {
                    objectName: "c-timed"
                    label: I18n.tr("Timed")
                    selected: section.page && section.page.timedComments
                    onClicked: section.page.toggleTimedComments()
                }
                Chip {
                    objectName: "c-new"
                    visible: section.page && section.page.hasNewestSort
                    label: I18n.tr("Newest")
                    selected: section.page && !section.page.timedComments && section.page.commentSort === 1
                    onClicked: section.page.selectCommentSort(1)
                }
            }
        }
        Text {
            objectName: "c-timed-status"
            visible: section.page && section.page.timedComments && text.length > 0
            width: parent.width
            text: section.page ? section.page.timedStatus : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Pal.text_secondary
            font.pixelSize: 0.875 * Ui.rem
        }
    }
}
