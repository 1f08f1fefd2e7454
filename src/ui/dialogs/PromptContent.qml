import QtQuick
import Kelvarin

// The prompt: its title, the one text field (Enter submits like "Create"), "Cancel" and "Create".
// Each opening of a prompt moves the keyboard focus into the field.
Column {
    id: prompt
    spacing: Ui.rem

    Text {
        width: parent.width
        text: I18n.tr(Dialogs.title)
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
            text: Dialogs.promptText
            color: Pal.text
            selectionColor: Pal.selection
            cursorDelegate: Caret {}
            activeFocusOnTab: true
            font.pixelSize: 0.875 * Ui.rem
            clip: true
            onTextEdited: Dialogs.promptText = text
            onAccepted: Dialogs.submitPrompt()
            onActiveFocusChanged: Dialogs.promptFocused = activeFocus
            Keys.onPressed: event => event.accepted = TabFocus.keys(field, event)
            Component.onCompleted: forceActiveFocus()
            Component.onDestruction: Dialogs.promptFocused = false

            Text {
                anchors.fill: parent
                visible: field.text.length === 0
                text: Dialogs.promptPlaceholder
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
            target: Dialogs
            function onChanged() {
                if (Dialogs.promptFocusRequests !== focusRequests.seen) {
                    focusRequests.seen = Dialogs.promptFocusRequests
                    field.forceActiveFocus()
                }
            }
        }
        QtObject {
            id: focusRequests
            property int seen: Dialogs.promptFocusRequests
        }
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
            label: "Create"
            color: Pal.link
            textColor: "white"
            onClicked: Dialogs.submitPrompt()
        }
    }
}
