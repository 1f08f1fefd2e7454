import QtQuick
import Kelvarin

// A comment's text: rich text with its links and custom emoji (images through the image cache
// only), shortened to five lines and 400 characters behind "Read more" / "Show less", then the
// attached picture. `elementId` names the parts ("{id}", "{id}-more", "{id}-img") and keys the
// expanded state for the whole run.
Column {
    id: body
    property string elementId
    property var comment: ({})
    readonly property string whole: comment.text || ""
    readonly property string preview: TextPreview.shortened(whole, 5, 400)
    readonly property bool open: TextPreview.revision >= 0 && TextPreview.isExpanded(elementId)
    spacing: 0.5 * Ui.rem

    // The whole text in pieces, each laid out on its own: a long comment is never one huge text.
    Column {
        width: parent.width
        Repeater {
            model: body.open || body.preview === "" ? TextPreview.pieces(body.whole) : [body.preview]
            RichTextView {
                required property string modelData
                required property int index
                objectName: index === 0 ? body.elementId : body.elementId + "-part-" + index
                width: parent.width
                text: modelData
                emoji: body.comment.emojis || []
                color: Pal.text
                linkColor: Pal.link
                fontPixelSize: 0.875 * Ui.rem
            }
        }
    }
    Text {
        objectName: body.elementId + "-more"
        visible: body.preview !== ""
        text: body.open ? I18n.tr("Show less") : I18n.tr("Read more")
        textFormat: Text.PlainText
        color: moreArea.containsMouse ? Pal.text : Pal.text_secondary
        font.pixelSize: 0.875 * Ui.rem
        font.weight: Font.DemiBold
        MouseArea {
            id: moreArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: TextPreview.toggle(body.elementId)
        }
    }
    DataImage {
        objectName: body.elementId + "-img"
        readonly property bool shown: (body.comment.imageUrl || "").length > 0
        visible: shown
        width: shown ? body.comment.imageWidth : 0
        height: shown ? body.comment.imageHeight : 0
        source: body.comment.imageUrl || ""
        fit: DataImage.Contain
        radius: 0.5 * Ui.rem
        placeholderColor: Pal.chip_bg
        fallbackColor: Pal.chip_bg
    }
}
