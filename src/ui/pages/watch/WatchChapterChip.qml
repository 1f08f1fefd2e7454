import QtQuick
import Kelvarin

// A chapter card: the thumbnail (when the chapter has one), the title on up to two lines and the
// start time; a click seeks there.
Rectangle {
    id: chip
    objectName: "chap-" + (chapter ? chapter.index : 0)
    property var chapter: null
    signal picked()
    width: 160
    height: column.implicitHeight + 0.5 * Ui.rem
    radius: 0.5 * Ui.rem
    color: hover.hovered ? Pal.hover : "transparent"

    Column {
        id: column
        x: 0.25 * Ui.rem
        y: 0.25 * Ui.rem
        width: parent.width - 0.5 * Ui.rem
        spacing: 0.25 * Ui.rem
        // Without a thumbnail the card holds no image, not even an empty box.
        DataImage {
            objectName: "chap-thumb"
            visible: !!(chip.chapter && chip.chapter.thumbnail)
            width: 152
            height: 86
            source: chip.chapter && chip.chapter.thumbnail ? chip.chapter.thumbnail : ""
            fit: DataImage.Cover
            radius: 0.375 * Ui.rem
            placeholderColor: Pal.chip_bg
            fallbackColor: Pal.chip_bg
        }
        Text {
            objectName: "chap-title"
            width: parent.width
            text: chip.chapter ? chip.chapter.title : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Pal.text
            font.pixelSize: 0.75 * Ui.rem
            font.weight: Font.DemiBold
        }
        Text {
            text: chip.chapter ? chip.chapter.timeText : ""
            textFormat: Text.PlainText
            color: Pal.link
            font.pixelSize: 0.75 * Ui.rem
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: chip.picked() }
}
