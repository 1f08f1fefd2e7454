import QtQuick
import Kelvarin

// settings_text_input: the framed box of one of the page's named inputs ("input-{name}"). The page
// keeps the text: typing reports it, Enter and losing focus save it, and a text the page replaces
// shows at once.
Rectangle {
    id: box
    property QtObject page
    property string name
    property bool masked: false

    implicitHeight: input.implicitHeight + 0.5 * Ui.rem
    radius: 0.5 * Ui.rem
    color: Pal.bg
    border.width: 1
    border.color: input.activeFocus ? Pal.accent : Pal.border

    Connections {
        target: box.page
        function onInputReplaced(name, text) {
            if (name === box.name)
                input.text = text
        }
    }

    TextInput {
        id: input
        objectName: "input-" + box.name
        x: 0.75 * Ui.rem
        width: parent.width - 1.5 * Ui.rem
        anchors.verticalCenter: parent.verticalCenter
        text: box.page ? box.page.inputText(box.name) : ""
        color: Pal.text
        selectionColor: Pal.selection
        cursorDelegate: Caret {}
        activeFocusOnTab: true
        selectByMouse: true
        clip: true
        echoMode: box.masked ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        font.pixelSize: 0.875 * Ui.rem
        onTextEdited: box.page.inputEdited(box.name, text)
        Keys.onReturnPressed: box.page.inputEntered(box.name)
        Keys.onEnterPressed: box.page.inputEntered(box.name)
        onActiveFocusChanged: if (!activeFocus && box.page) box.page.inputFocusLost(box.name)

        Text {
            anchors.fill: parent
            visible: input.text.length === 0
            text: box.page ? I18n.tr(box.page.inputPlaceholder(box.name)) : ""
            textFormat: Text.PlainText
            color: Pal.text_muted
            font: input.font
            elide: Text.ElideRight
        }
    }
}
