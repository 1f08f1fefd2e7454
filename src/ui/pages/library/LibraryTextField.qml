import QtQuick
import Kelvarin

// The one-line text field of the library pages (the history's search, the playlist's search, the
// channel filter): a search or filter icon when given, the input and its placeholder (an English
// interface text, translated here). `edited` carries each change as typed.
//
//   LibraryTextField { objectName: "h-query"; icon: "search"; placeholder: "Search history"
//                      onEdited: text => page.setQuery(text) }
Item {
    id: root
    property string icon
    property string placeholder
    property alias text: input.text
    property alias input: input
    signal edited(string text)

    implicitWidth: 16 * Ui.rem
    implicitHeight: Math.max(input.implicitHeight, Ui.rem)

    Icon {
        id: glyph
        visible: root.icon.length > 0
        anchors.verticalCenter: parent.verticalCenter
        name: root.icon
        width: Ui.rem
        height: Ui.rem
        color: Pal.text_secondary
    }
    TextInput {
        id: input
        objectName: root.objectName + "-input"
        anchors.left: glyph.visible ? glyph.right : parent.left
        anchors.leftMargin: glyph.visible ? 0.5 * Ui.rem : 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        color: Pal.text
        selectionColor: Pal.selection
        cursorDelegate: Caret {}
        activeFocusOnTab: true
        selectByMouse: true
        font.pixelSize: 0.875 * Ui.rem
        clip: true
        onTextEdited: root.edited(text)

        Text {
            anchors.fill: parent
            visible: input.text.length === 0
            text: I18n.tr(root.placeholder)
            textFormat: Text.PlainText
            color: Pal.text_muted
            font: input.font
            elide: Text.ElideRight
        }
    }
}
