import QtQuick
import Kelvarin

// app_title: the product's wordmark, its second half in the accent colour.
Row {
    spacing: 5
    Text {
        text: "Kel"
        textFormat: Text.PlainText
        color: Pal.text
        font.pixelSize: 1.125 * Ui.rem
        font.weight: Font.Bold
    }
    Text {
        text: "varin"
        textFormat: Text.PlainText
        color: Pal.accent
        font.pixelSize: 1.125 * Ui.rem
        font.weight: Font.Bold
    }
}
