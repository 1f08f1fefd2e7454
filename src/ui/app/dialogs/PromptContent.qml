import QtQuick
import Kelvarin

// The prompt: its title, the one text field (Enter submits like "Create"), "Cancel" and "Create".
// Each opening of a prompt moves the keyboard focus into the field.
Column {
    id: prompt
    property ShellDialogs dialogs
    spacing: Ui.rem

    Text {
        width: parent.width
        text: I18n.tr(prompt.dialogs.title)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Pal.text
        font.pixelSize: Ui.rem
        font.weight: Font.DemiBold
    }

    Item {
        width: parent.width
        height: field.implicitHeight + 0.25 * Ui.rem + 1

        TextInput {
            id: field
            objectName: "dlg-input"
            width: parent.width
            text: prompt.dialogs.promptText
            color: Pal.text
            selectionColor: Pal.link
            font.pixelSize: 0.875 * Ui.rem
            clip: true
            onTextEdited: prompt.dialogs.promptText = text
            onAccepted: prompt.dialogs.submitPrompt()
            Component.onCompleted: forceActiveFocus()

            Text {
                anchors.fill: parent
                visible: field.text.length === 0
                text: prompt.dialogs.promptPlaceholder
                textFormat: Text.PlainText
                color: Pal.text_muted
                font: field.font
                elide: Text.ElideRight
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Pal.text_secondary
        }
        Connections {
            target: prompt.dialogs
            function onChanged() {
                if (prompt.dialogs.promptFocusRequests !== focusRequests.seen) {
                    focusRequests.seen = prompt.dialogs.promptFocusRequests
                    field.forceActiveFocus()
                }
            }
        }
        QtObject {
            id: focusRequests
            property int seen: prompt.dialogs ? prompt.dialogs.promptFocusRequests : 0
        }
    }

    Row {
        anchors.right: parent.right
        spacing: 0.5 * Ui.rem
        PillButton {
            objectName: "dlg-cancel"
            label: "Cancel"
            onClicked: prompt.dialogs.close()
        }
        PillButton {
            objectName: "dlg-ok"
            label: "Create"
            color: Pal.link
            textColor: "white"
            onClicked: prompt.dialogs.submitPrompt()
        }
    }
}
