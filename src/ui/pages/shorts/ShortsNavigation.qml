import QtQuick
import Kelvarin

// The Shorts page's up and down buttons ("sh-up", "sh-down"); a button at its end of the list is
// dimmed and its click does nothing.
Column {
    id: root
    property QtObject page: null
    spacing: Ui.rem

    IconButton {
        objectName: "sh-up"
        width: 3 * Ui.rem
        height: 3 * Ui.rem
        icon: "arrow-up"
        color: hovered ? Pal.hover : Pal.chip_bg
        opacity: root.page && root.page.index > 0 ? 1 : 0.3
        onClicked: root.page.goPrevious()
    }
    IconButton {
        objectName: "sh-down"
        width: 3 * Ui.rem
        height: 3 * Ui.rem
        icon: "arrow-down"
        color: hovered ? Pal.hover : Pal.chip_bg
        opacity: root.page && root.page.index + 1 < root.page.count ? 1 : 0.3
        onClicked: root.page.goNext()
    }
}
