pragma ComponentBehavior: Bound
import QtQuick
import Kelvarin

// One section of the settings page's content: while a search is typed, its upper-cased name over
// its matching rows; otherwise, for the selected section, its rows alone. The rows lie on one card.
// `section`: {index, label, icon, rows, built} of the page's sections.
Column {
    id: block
    property QtObject page
    property var section

    readonly property bool searching: page !== null && page.searching
    visible: page !== null && (searching || page.section === section.index)
    spacing: Ui.rem

    Text {
        objectName: "settings-head-" + block.section.index
        visible: block.searching
        text: I18n.tr(block.section.label).toUpperCase()
        textFormat: Text.PlainText
        color: Pal.text_secondary
        font.pixelSize: 0.75 * Ui.rem
        font.weight: Font.DemiBold
    }

    Rectangle {
        objectName: "settings-card-" + block.section.index
        visible: block.section.rows.count > 0
        width: parent.width
        height: list.height + Ui.rem
        radius: 0.75 * Ui.rem
        color: Pal.surface

        Column {
            id: list
            x: 1.25 * Ui.rem
            y: 0.5 * Ui.rem
            width: parent.width - 2.5 * Ui.rem
            Repeater {
                model: block.section.rows
                delegate: SettingsRow {
                    width: list.width
                    page: block.page
                    section: block.section.index
                }
            }
        }
    }
}
