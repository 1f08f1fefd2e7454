import QtQuick
import Kelvarin

// The end of a list that stopped asking for more on pages that added nothing: "No more results",
// centred under the last row.
Text {
    topPadding: 1.5 * Ui.rem
    bottomPadding: 1.5 * Ui.rem
    horizontalAlignment: Text.AlignHCenter
    text: I18n.tr("No more results")
    textFormat: Text.PlainText
    color: Pal.text_secondary
    font.pixelSize: 0.875 * Ui.rem
}
