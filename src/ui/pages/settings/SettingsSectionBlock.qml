pragma ComponentBehavior: Bound
import QtQuick
import Kelvarin

// One section of the settings page's content: while a search is typed, its upper-cased name over
// its matching rows (a section without any is not drawn); otherwise, for the selected section, its
// rows alone. The rows lie on the
// section's cards ("settings-card-{index}" for the first, "settings-card-{index}-{n}" for the others;
// a card without rows is not drawn). `section`: {index, label, icon, rows, cards, built} of the
// page's sections.
Column {
    id: block
    property QtObject page
    property var section

    readonly property bool searching: page !== null && page.searching
    readonly property bool hasRows: page !== null && page.sectionsWithRows.includes(section.index)
    visible: page !== null && (searching ? hasRows : page.section === section.index)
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

    Repeater {
        model: block.section.cards
        delegate: Rectangle {
            id: card
            required property var modelData
            required property int index
            objectName: "settings-card-" + block.section.index + (index > 0 ? "-" + index : "")
            visible: modelData.count > 0
            width: block.width
            height: list.height + Ui.rem
            radius: 0.75 * Ui.rem
            color: Pal.surface

            Column {
                id: list
                x: 1.25 * Ui.rem
                y: 0.5 * Ui.rem
                width: parent.width - 2.5 * Ui.rem
                Repeater {
                    model: card.modelData
                    delegate: SettingsRow {
                        width: list.width
                        page: block.page
                        section: block.section.index
                    }
                }
            }
        }
    }
}
