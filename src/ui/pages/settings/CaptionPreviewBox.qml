import QtQuick
import Kelvarin

// The Player section's caption preview: a 320 × 90 px picture-like gradient with one caption line
// at its bottom, drawn in the stored caption font, size, colour and background. `look`: {family,
// size, color, background}.
GradientRect {
    id: preview
    property var look: ({})

    objectName: "cap-preview"
    implicitWidth: 320
    implicitHeight: 90
    angle: 135
    from: "#5A7FA8"
    to: "#2E4A3A"
    radius: 0.5 * Ui.rem

    Rectangle {
        objectName: "cap-preview-line"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 0.75 * Ui.rem
        width: Math.min(caption.implicitWidth + Ui.rem, parent.width)
        height: caption.implicitHeight + 0.25 * Ui.rem
        color: preview.look.background !== undefined ? preview.look.background : "transparent"

        Text {
            id: caption
            objectName: "cap-preview-text"
            anchors.centerIn: parent
            text: I18n.tr("Captions look like this")
            textFormat: Text.PlainText
            font.family: preview.look.family !== undefined ? preview.look.family : ""
            // Qt draws whole pixel sizes.
            font.pixelSize: Math.round(preview.look.size !== undefined ? preview.look.size : 18)
            color: preview.look.color !== undefined ? preview.look.color : "white"
        }
    }
}
