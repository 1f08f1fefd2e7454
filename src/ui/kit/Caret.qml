import QtQuick
import Kelvarin

// The text cursor of a text field (its cursorDelegate) in the accent colour: shown while the field
// has the focus and nothing is selected, blinking, and on at once after every move.
Rectangle {
    id: caret
    property bool lit: true
    width: 2
    color: Pal.accent
    visible: parent.activeFocus && !parent.readOnly && parent.selectionStart === parent.selectionEnd && lit

    Timer {
        id: blink
        interval: 530
        repeat: true
        running: caret.parent.activeFocus
        onTriggered: caret.lit = !caret.lit
    }
    Connections {
        target: caret.parent
        function onCursorPositionChanged() {
            caret.lit = true
            blink.restart()
        }
    }
}
