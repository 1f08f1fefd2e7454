import QtQuick
import Kelvarin

// reply_thread_line: a reply with the connector of a comment thread: a 2 px line under the parent's
// avatar that runs on to the next reply (left out for the last one) and an elbow into this reply.
Item {
    id: root
    property real avatarSize: 24
    property bool last: false
    property color lineColor: Pal.border
    default property alias content: holder.data
    readonly property real lineX: avatarSize / 2 - 1

    implicitWidth: holder.childrenRect.width + avatarSize + 16
    implicitHeight: holder.childrenRect.height + 0.75 * Ui.rem

    Rectangle {
        objectName: "reply-line"
        visible: !root.last
        x: root.lineX
        width: 2
        height: parent.height
        color: root.lineColor
    }
    // The elbow: left and bottom borders with a 12 px bottom-left corner.
    Item {
        objectName: "reply-elbow"
        x: root.lineX
        width: root.avatarSize + 16 - root.lineX - 4
        height: 24
        clip: true
        Rectangle {
            x: 0
            y: -12
            width: parent.width + 12
            height: parent.height + 12
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: root.lineColor
        }
    }
    Item {
        id: holder
        x: root.avatarSize + 16
        y: 0.75 * Ui.rem
        width: root.width - x
        height: childrenRect.height
    }
}
