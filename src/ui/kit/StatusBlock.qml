import QtQuick
import Kelvarin

// status_block: the centred empty-state or error block of a page. The title is an English interface
// text (translated here); the detail is shown as given (errors come through Kit.friendlyError).
// A page may put its own button into it as a child.
Column {
    id: root
    property string icon
    property string title
    property string detail
    default property alias extra: more.data

    width: parent ? parent.width : implicitWidth
    topPadding: 5 * Ui.rem
    bottomPadding: 5 * Ui.rem
    spacing: 0.75 * Ui.rem

    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: root.icon
        width: 4 * Ui.rem
        height: 4 * Ui.rem
        color: Pal.text_muted
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: I18n.tr(root.title)
        textFormat: Text.PlainText
        color: Pal.text
        font.pixelSize: 1.25 * Ui.rem
        font.weight: Font.DemiBold
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.detail.length > 0
        width: Math.min(480, implicitWidth, root.width)
        text: root.detail
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Pal.text_secondary
        font.pixelSize: 0.875 * Ui.rem
    }
    Row {
        id: more
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
