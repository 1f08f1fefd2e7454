import QtQuick
import Kelvarin

// The page of a route whose page is not built yet: a status block saying so.
Item {
    property QtObject page: null

    Column {
        anchors.centerIn: parent
        spacing: 0.75 * Ui.rem

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 2.5 * Ui.rem
            height: 2.5 * Ui.rem
            name: "construction"
            color: Pal.text_muted
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.tr("This page is not available yet")
            color: Pal.text_secondary
            font.pixelSize: Ui.rem
        }
    }
}
