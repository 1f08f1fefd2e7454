import QtQuick
import Kelvarin

// The head of the comments under the details: the count and the order chips (Top, Timed, Newest)
// and, in timed mode, the status line; or the section's state (turned off, loading, failed). While
// a new order loads, the head stays with the spinner under it. The comments themselves are the rows
// of the page's list (WatchPage.qml, WatchCommentRow.qml).
Column {
    id: section
    objectName: "w-comments"
    property QtObject comments: null
    readonly property int status: comments ? comments.status : 0
    readonly property bool headShown: comments !== null && comments.headShown
    visible: AppSettings.hide_comments !== true

    Text {
        objectName: "c-status"
        visible: section.status === 0 || section.status === 3
        width: parent.width
        topPadding: Ui.rem
        bottomPadding: Ui.rem
        text: section.comments ? section.comments.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Pal.text_secondary
        font.pixelSize: 0.875 * Ui.rem
    }

    Column {
        visible: section.headShown
        width: parent.width
        spacing: 1.5 * Ui.rem
        topPadding: 1.5 * Ui.rem

        Row {
            spacing: 1.5 * Ui.rem
            Text {
                objectName: "c-header"
                anchors.verticalCenter: parent.verticalCenter
                text: section.comments ? section.comments.header : ""
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: 1.25 * Ui.rem
                font.weight: Font.Bold
            }
            Row {
                spacing: 0.5 * Ui.rem
                Chip {
                    objectName: "c-top"
                    visible: section.comments && section.comments.hasTopSort
                    label: I18n.tr("Top")
                    selected: section.comments && !section.comments.timed && section.comments.sort === 0
                    onClicked: section.comments.selectSort(0)
                }
                Chip {
                    objectName: "c-timed"
                    label: I18n.tr("Timed")
                    selected: section.comments && section.comments.timed
                    onClicked: section.comments.toggleTimed()
                }
                Chip {
                    objectName: "c-new"
                    visible: section.comments && section.comments.hasNewestSort
                    label: I18n.tr("Newest")
                    selected: section.comments && !section.comments.timed && section.comments.sort === 1
                    onClicked: section.comments.selectSort(1)
                }
            }
        }
        Text {
            objectName: "c-timed-status"
            visible: section.comments && section.comments.timed && text.length > 0
            width: parent.width
            text: section.comments ? section.comments.timedStatus : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Pal.text_secondary
            font.pixelSize: 0.875 * Ui.rem
        }
    }
    Spinner { objectName: "c-loading"; visible: section.status === 1 && !section.headShown }
    // A new order loads under the head: its spinner stands where the old rows keep their room, and
    // the head keeps its height (the list holds its rows in place, so a taller head would move up).
    Item {
        width: parent.width
        height: 0
        Spinner {
            objectName: "c-reloading"
            y: Ui.rem
            visible: section.comments !== null && section.comments.reloading
        }
    }
}
