import QtQuick
import Kelvarin

// A sign-in dialog's header: its icon (1.5 rem) and its title (an English text, translated here).
Row {
    property string icon
    property string title
    spacing: 0.75 * Ui.rem

    Icon {
        name: parent.icon
        width: 1.5 * Ui.rem
        height: 1.5 * Ui.rem
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: I18n.tr(parent.title)
        textFormat: Text.PlainText
        color: Pal.text
        font.pixelSize: 1.125 * Ui.rem
        font.weight: Font.DemiBold
        anchors.verticalCenter: parent.verticalCenter
    }
}
