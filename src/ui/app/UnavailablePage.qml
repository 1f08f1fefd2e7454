import QtQuick
import Kelvarin

// A route whose page is not part of the program yet.
Item {
    id: root
    objectName: "page-unavailable"
    required property UnavailablePage page

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 4 * Ui.rem, 28 * Ui.rem)
        spacing: 0.75 * Ui.rem

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "construction"
            width: 2.5 * Ui.rem
            height: 2.5 * Ui.rem
            color: Pal.text_secondary
        }
        Text {
            objectName: "page-unavailable-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.page.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Pal.text
            font.pixelSize: 1.25 * Ui.rem
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "page-unavailable-message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.page.message
            textFormat: Text.PlainText
            color: Pal.text_secondary
            font.pixelSize: 0.875 * Ui.rem
        }
    }
}
