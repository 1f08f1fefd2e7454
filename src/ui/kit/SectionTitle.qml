import QtQuick
import Kelvarin

// section_title: a heading, shown as given (callers translate it).
Text {
    textFormat: Text.PlainText
    color: Pal.text
    font.pixelSize: 1.25 * Ui.rem
    font.weight: Font.Bold
}
