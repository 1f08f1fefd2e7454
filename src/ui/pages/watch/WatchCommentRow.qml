import QtQuick
import Kelvarin

// One row of the comments list: a comment, a reply (indented under its thread), a timed comment
// with its time badge, or a thread's spinner, error or "Show more replies".
Item {
    id: rowItem
    property var row: ({})
    property QtObject page: null
    readonly property int depth: row.depth || 0
    readonly property bool isReply: row.row === "reply"
    readonly property real avatarSize: isReply ? 24 : 40
    readonly property real indent: depth === 0 ? 0 : 56 + (depth - 1) * 40

    implicitHeight: content.implicitHeight

    // The thread's connector from the parent's avatar.
    Rectangle {
        visible: rowItem.depth > 0
        x: rowItem.indent - 16 - (rowItem.depth === 1 ? 20 : 12) - 1
        y: -1.5 * Ui.rem
        width: 2
        height: 1.5 * Ui.rem + 12
        color: Pal.border
    }
    Rectangle {
        visible: rowItem.depth > 0
        x: rowItem.indent - 16 - (rowItem.depth === 1 ? 20 : 12) - 1
        y: 10
        width: 16 + (rowItem.depth === 1 ? 20 : 12) - 4
        height: 2
        color: Pal.border
    }

    Loader {
        id: content
        x: rowItem.indent
        width: rowItem.width - rowItem.indent
        sourceComponent: rowItem.row.row === "spinner" ? spinnerRow
                       : rowItem.row.row === "error" ? errorRow
                       : rowItem.row.row === "more" ? moreRow
                       : commentRow
    }

    Component {
        id: spinnerRow
        Spinner { implicitHeight: 3 * Ui.rem }
    }
    Component {
        id: errorRow
        Text {
            text: rowItem.row.text || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Pal.text_secondary
            font.pixelSize: 0.75 * Ui.rem
        }
    }
    Component {
        id: moreRow
        Text {
            objectName: "cr-more-" + rowItem.row.id
            text: I18n.tr("Show more replies")
            textFormat: Text.PlainText
            color: Pal.link
            font.pixelSize: 0.875 * Ui.rem
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: rowItem.page.moreReplies(rowItem.row.id) }
        }
    }
    Component {
        id: commentRow
        Row {
            spacing: rowItem.row.row === "timed" ? 0.75 * Ui.rem : Ui.rem
            Rectangle {
                objectName: "ctime-" + rowItem.row.id
                visible: rowItem.row.row === "timed"
                width: visible ? badge.implicitWidth + Ui.rem : 0
                height: 1.5 * Ui.rem
                radius: 0.375 * Ui.rem
                color: Pal.chip_bg
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: rowItem.row.timeText || ""
                    textFormat: Text.PlainText
                    color: Pal.link
                    font.pixelSize: 0.75 * Ui.rem
                    font.weight: Font.Medium
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: rowItem.page.seekToCommentTime(rowItem.row.seconds) }
            }
            Avatar {
                url: rowItem.row.avatar || ""
                name: rowItem.row.author || ""
                size: rowItem.avatarSize
            }
            Column {
                width: rowItem.width - rowItem.indent - rowItem.avatarSize - Ui.rem - (rowItem.row.row === "timed" ? 4 * Ui.rem : 0)
                spacing: 0.25 * Ui.rem
                Row {
                    visible: rowItem.row.isPinned === true
                    spacing: 0.25 * Ui.rem
                    Icon { name: "pin"; width: 0.75 * Ui.rem; height: 0.75 * Ui.rem; color: Pal.text_secondary }
                    Text { text: I18n.tr("Pinned"); textFormat: Text.PlainText; color: Pal.text_secondary; font.pixelSize: 0.75 * Ui.rem }
                }
                Row {
                    spacing: 0.5 * Ui.rem
                    Rectangle {
                        objectName: "ca-" + rowItem.row.id
                        width: author.implicitWidth + (rowItem.row.isCreator ? Ui.rem : 0)
                        height: author.implicitHeight + (rowItem.row.isCreator ? 0.25 * Ui.rem : 0)
                        radius: height / 2
                        color: rowItem.row.isCreator ? Pal.hover : "transparent"
                        Text {
                            id: author
                            anchors.centerIn: parent
                            text: rowItem.row.author || ""
                            textFormat: Text.PlainText
                            color: Pal.text
                            font.pixelSize: 0.75 * Ui.rem
                            font.weight: Font.DemiBold
                        }
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: rowItem.page.openCommentAuthor(rowItem.row.authorChannelId || "") }
                    }
                    Icon { visible: rowItem.row.isVerified === true; name: "badge-check"; width: 0.75 * Ui.rem; height: 0.75 * Ui.rem; color: Pal.text_secondary }
                    Text { text: rowItem.row.publishedText || ""; textFormat: Text.PlainText; color: Pal.text_secondary; font.pixelSize: 0.75 * Ui.rem }
                }
                WatchCommentText {
                    width: parent.width
                    elementId: "ct-" + rowItem.row.id
                    comment: rowItem.row
                }
                Row {
                    spacing: Ui.rem
                    Row {
                        spacing: 0.25 * Ui.rem
                        Icon { name: "thumbs-up"; width: Ui.rem; height: Ui.rem; color: Pal.text_secondary }
                        Text { text: rowItem.row.likeCount || ""; textFormat: Text.PlainText; color: Pal.text_secondary; font.pixelSize: 0.75 * Ui.rem; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Icon { name: "thumbs-down"; width: Ui.rem; height: Ui.rem; color: Pal.text_secondary }
                    Icon { visible: rowItem.row.isHearted === true; name: "heart"; width: Ui.rem; height: Ui.rem; color: Qt.hsla(348 / 360, 1, 0.5, 1) }
                }
                Rectangle {
                    objectName: "cr-btn-" + rowItem.row.id
                    visible: rowItem.row.row === "comment" && (rowItem.row.repliesText || "").length > 0
                    width: repliesRow.implicitWidth + 1.5 * Ui.rem
                    height: repliesRow.implicitHeight + 0.75 * Ui.rem
                    radius: height / 2
                    color: repliesArea.containsMouse ? Pal.hover : "transparent"
                    Row {
                        id: repliesRow
                        anchors.centerIn: parent
                        spacing: 0.5 * Ui.rem
                        Icon { name: rowItem.row.repliesOpen ? "chevron-up" : "chevron-down"; width: Ui.rem; height: Ui.rem; color: Pal.link }
                        Text { text: rowItem.row.repliesText || ""; textFormat: Text.PlainText; color: Pal.link; font.pixelSize: 0.875 * Ui.rem; font.weight: Font.Medium }
                    }
                    MouseArea { id: repliesArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: rowItem.page.toggleReplies(rowItem.row.id) }
                }
            }
        }
    }
}
