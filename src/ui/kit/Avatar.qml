import QtQuick
import Kelvarin

// avatar: a round channel image of `size` px; the initial of `name` on a circle without an image
// (Pal.hover) or when it fails to load (white on #5C6BC0). An empty box while avatars are hidden,
// unless `alwaysShown` (the row card's channel chip shows its avatar whatever the setting).
Item {
    id: root
    property string url
    property string name
    property real size: 36
    property bool alwaysShown: false
    readonly property bool hidden: !alwaysShown && AppSettings.hide_channel_avatars === true
    readonly property bool failed: image.status === DataImage.Failed

    implicitWidth: size
    implicitHeight: size

    DataImage {
        id: image
        anchors.fill: parent
        visible: !root.hidden && root.url.length > 0
        source: visible ? Kit.avatarUrl(root.url) : ""
        fit: DataImage.Cover
        radius: root.size / 2
        placeholderColor: Pal.hover
        fallbackColor: "#5C6BC0"
    }
    // The initial's circle, made only while it shows: most avatars have an image.
    Loader {
        anchors.fill: parent
        visible: !root.hidden && (root.url.length === 0 || root.failed)
        active: visible
        sourceComponent: Rectangle {
            radius: width / 2
            color: root.failed ? "#5C6BC0" : Pal.hover
            Text {
                anchors.centerIn: parent
                text: Kit.initial(root.name)
                textFormat: Text.PlainText
                color: root.failed ? "white" : Pal.text
                font.pixelSize: Math.max(8, root.size * 0.42)
            }
        }
    }
}
