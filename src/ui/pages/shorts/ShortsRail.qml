import QtQuick
import Kelvarin

// The Shorts page's action rail: like and dislike with their Return YouTube Dislike counts (no
// rating), the comments button with the count, share (the Short's link) and "Open video" (the
// Short on the watch page).
Column {
    id: root
    property QtObject page: null
    property bool showDislike: true
    spacing: Ui.rem

    ShortsRailButton {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "sh-like"
        icon: "thumbs-up"
        label: root.page ? root.page.likeLabel : ""
    }
    ShortsRailButton {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "sh-dislike"
        visible: root.showDislike
        icon: "thumbs-down"
        label: root.page ? root.page.dislikeLabel : ""
    }
    ShortsRailButton {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "sh-comments"
        icon: "message-square"
        label: root.page ? root.page.commentsLabel : ""
        onClicked: root.page.toggleComments()
    }
    ShortsRailButton {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "sh-share"
        icon: "share-2"
        label: I18n.tr("Share")
        onClicked: root.page.share()
    }
    ShortsRailButton {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "sh-watch"
        icon: "monitor-play"
        label: I18n.tr("Open video")
        onClicked: root.page.openVideo()
    }
}
