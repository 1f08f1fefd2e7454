import QtQuick
import Kelvarin

// app_title: the product's wordmark, one word with its second half in the accent colour.
Text {
    text: "Kel<font color=\"" + Pal.accent + "\">varin</font>"
    textFormat: Text.StyledText
    color: Pal.text
    font.pixelSize: 1.125 * Ui.rem
    font.weight: Font.Bold
}
