import QtQuick
import Kelvarin

// The confirmation: its title and message, "Cancel" and the red confirm button.
Column {
    id: confirm
    spacing: Ui.rem

    Text {
        width: parent.width
        text: I18n.tr(Dialogs.prompt.title)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Pal.text
        font.pixelSize: Ui.rem
        font.weight: Font.DemiBold
    }
    Text {
        width: parent.width
        text: I18n.tr(Dialogs.prompt.message)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Pal.text_secondary
        font.pixelSize: 0.875 * Ui.rem
    }
    Row {
        anchors.right: parent.right
        spacing: 0.5 * Ui.rem
        PillButton {
            objectName: "dlg-cancel"
            label: "Cancel"
            onClicked: Dialogs.close()
        }
        PillButton {
            objectName: "dlg-ok"
            label: Dialogs.prompt.confirmLabel
            color: "#CC0000"
            textColor: "white"
            onClicked: Dialogs.prompt.confirm()
        }
    }
}
