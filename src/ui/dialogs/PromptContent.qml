import QtQuick
import Kelvarin

// The prompt: its title, the one text field (Enter submits like "Create"), "Cancel" and "Create".
// Each opening of a prompt moves the keyboard focus into the field.
Column {
    id: prompt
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

    Item {
        width: parent.width
        height: field.implicitHeight + 0.25 * Ui.rem + 1

        TextInput {
            id: field
            objectName: "dlg-input"
            width: parent.width
            text: Dialogs.prompt.text
            color: Pal.text
            selectionColor: Pal.selection
            cursorDelegate: Caret {}
            activeFocusOnTab: true
            font.pixelSize: 0.875 * Ui.rem
            clip: true
            onTextEdited: Dialogs.prompt.text = text
            onAccepted: Dialogs.prompt.submit()
            onActiveFocusChanged: Dialogs.prompt.focused = activeFocus
            Keys.onPressed: event => event.accepted = TabFocus.keys(field, event)
            Component.onCompleted: forceActiveFocus()
            Component.onDestruction: Dialogs.prompt.focused = false

            Text {
                anchors.fill: parent
                visible: field.text.length === 0
                text: Dialogs.prompt.placeholder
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
            target: Dialogs.prompt
            function onFocusRequestsChanged() {
                if (Dialogs.prompt.focusRequests !== focusRequests.seen) {
                    focusRequests.seen = Dialogs.prompt.focusRequests
                    field.forceActiveFocus()
                }
            }
        }
        QtObject {
            id: focusRequests
            property int seen: Dialogs.prompt.focusRequests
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
            onClicked: Dialogs.prompt.submit()
        }
    }
}
