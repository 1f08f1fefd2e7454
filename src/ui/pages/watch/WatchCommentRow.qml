import QtQuick
import Kelvarin

// One row of the comments list: a comment, a reply (indented under its thread), a timed comment
// with its time badge, or a thread's spinner, error or "Show more replies". `page` answers the
// row's clicks (toggleReplies, moreReplies, openCommentAuthor, seekToCommentTime): the watch page's
// comments or the Shorts page; `idPrefix` leads the element ids ("s" on the Shorts page:
// "sct-{id}", "scr-btn-{id}", ...). The author, the replies button, "Show more replies" and the
// time badge take part in the keyboard's order (Tab, Enter or Space).
Item {
    id: rowItem
    property var row: ({})
    property QtObject page: null
    property string idPrefix: ""
    // The space above the row (the list's gap): the thread's lines reach up through it.
    property real topGap: 0
    readonly property int depth: row.depth || 0
    readonly property bool isReply: row.row === "reply"
    readonly property bool isTimed: row.row === "timed"
    readonly property bool isTail: row.row === "spinner" || row.row === "error" || row.row === "more"
    readonly property real avatarSize: isReply ? 24 : 40
    // A block of a thread sits the parent's avatar size plus 16 px right of its parent.
    readonly property real indent: depth === 0 ? 0 : 56 + (depth - 1) * 40
    readonly property real padding: isTimed ? 0.5 * Ui.rem : 0
    // Where the elbow into this block meets it: the avatar's centre, or the middle of a tail row.
    readonly property real elbowY: isTail ? content.height / 2 : avatarSize / 2
    // The centre of the avatar that the lines of level k hang from.
    function guideX(k) { return k === 1 ? 20 : 68 + (k - 2) * 40 }

    implicitHeight: content.implicitHeight + 2 * padding

    // The first timed comment (the one reached last) stands out.
    Rectangle {
        visible: rowItem.isTimed && rowItem.row.highlight === true
        anchors.fill: parent
        radius: 0.5 * Ui.rem
        color: Pal.hover
    }

    // The lines of the levels above that pass this row on their way to a later sibling.
    Repeater {
        model: rowItem.row.guides || []
        delegate: Rectangle {
            required property var modelData
            x: rowItem.guideX(modelData) - 1
            y: -rowItem.topGap
            width: 2
            height: rowItem.topGap + rowItem.height
            color: Pal.border
        }
    }
    // The elbow from the parent's line into this block, its corner rounded 12 px; the line goes on
    // down unless the block is the thread's last.
    readonly property real elbowTop: elbowY + 1 - 24
    Rectangle {
        visible: rowItem.depth > 0
        x: rowItem.guideX(rowItem.depth) - 1
        y: -rowItem.topGap
        width: 2
        height: rowItem.topGap + (rowItem.row.last === true ? Math.max(0, rowItem.elbowTop) : rowItem.height)
        color: Pal.border
    }
    Item {
        objectName: "reply-elbow"
        visible: rowItem.depth > 0
        x: rowItem.guideX(rowItem.depth) - 1
        y: rowItem.elbowTop
        width: rowItem.indent - rowItem.guideX(rowItem.depth) - 3
        height: 24
        clip: true
        Rectangle {
            y: -12
            width: parent.width + 12
            height: parent.height + 12
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: Pal.border
        }
    }
    // Below the avatar of a comment with open replies, or of a reply with replies of its own.
    Rectangle {
        visible: (rowItem.row.row === "comment" && rowItem.row.repliesOpen === true) || rowItem.row.hasChildren === true
        x: rowItem.indent + rowItem.avatarSize / 2 - 1
        y: rowItem.avatarSize + 0.25 * Ui.rem
        width: 2
        height: Math.max(0, rowItem.height - y)
        color: Pal.border
    }

    Loader {
        id: content
        x: rowItem.indent + rowItem.padding
        y: rowItem.padding
        width: rowItem.width - rowItem.indent - 2 * rowItem.padding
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
            objectName: rowItem.idPrefix + "cr-more-" + rowItem.row.id
            text: I18n.tr("Show more replies")
            textFormat: Text.PlainText
            color: Pal.link
            font.pixelSize: 0.875 * Ui.rem
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: rowItem.page.moreReplies(rowItem.row.id) }
            KeyFocus { onActivated: rowItem.page.moreReplies(rowItem.row.id) }
        }
    }
    Component {
        id: commentRow
        Row {
            spacing: 0.75 * Ui.rem
            Rectangle {
                id: timeBadge
                objectName: rowItem.idPrefix + "ctime-" + rowItem.row.id
                visible: rowItem.isTimed
                width: rowItem.isTimed ? badge.implicitWidth + Ui.rem : 0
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
                KeyFocus { onActivated: rowItem.page.seekToCommentTime(rowItem.row.seconds) }
            }
            Row {
                spacing: Ui.rem
                Avatar {
                    url: rowItem.row.avatar || ""
                    name: rowItem.row.author || ""
                    size: rowItem.avatarSize
                }
                Column {
                    width: content.width - rowItem.avatarSize - Ui.rem - (rowItem.isTimed ? timeBadge.width + 0.75 * Ui.rem : 0)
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
                            objectName: rowItem.idPrefix + "ca-" + rowItem.row.id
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
                            KeyFocus { onActivated: rowItem.page.openCommentAuthor(rowItem.row.authorChannelId || "") }
                        }
                        Icon { visible: rowItem.row.isVerified === true; name: "badge-check"; width: 0.75 * Ui.rem; height: 0.75 * Ui.rem; color: Pal.text_secondary }
                        Text { text: rowItem.row.publishedText || ""; textFormat: Text.PlainText; color: Pal.text_secondary; font.pixelSize: 0.75 * Ui.rem }
                    }
                    WatchCommentText {
                        width: parent.width
                        elementId: rowItem.idPrefix + "ct-" + rowItem.row.id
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
                        objectName: rowItem.idPrefix + "cr-btn-" + rowItem.row.id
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
                        KeyFocus { onActivated: rowItem.page.toggleReplies(rowItem.row.id) }
                    }
                }
            }
        }
    }
}
