import QtQuick
import Kelvarin

// loading_placeholder: "Loading…" centred with 1.5 rem above and below.
Item {
    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 3 * Ui.rem
    Text {
        id: label
        anchors.centerIn: parent
        text: I18n.tr("Loading…")
        textFormat: Text.PlainText
        color: Pal.text_secondary
        font.pixelSize: Ui.rem
    }
}
