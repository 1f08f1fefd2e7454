import QtQuick
import Kelvarin

// One row of the settings page's content column (SettingsShownRowsModel) with its share of its
// section's card: the first row of a card draws the card's top ("settings-card-{section}" for the
// section's first card, "settings-card-{section}-{n}" for the others), the last its bottom and the
// gap after it. While a search is typed, the first row of a section draws the section's upper-cased
// name ("settings-head-{section}") above its card.
Item {
    id: slot
    required property string key
    required property int kind
    required property string label
    required property string description
    required property var on
    required property var entries
    required property var buttonLabel
    required property var controlWidth
    required property var icon
    required property var buttonText
    required property var swatches
    required property var look
    required property var fraction
    required property var extra
    required property int section
    required property int card
    required property bool first
    required property bool last
    required property bool heading
    property QtObject page

    readonly property real inset: 0.5 * Ui.rem
    readonly property real radius: 0.75 * Ui.rem
    readonly property real headHeight: heading ? head.implicitHeight + Ui.rem : 0

    height: headHeight + piece.height + (last ? Ui.rem : 0)

    Text {
        id: head
        objectName: "settings-head-" + slot.section
        visible: slot.heading
        text: slot.heading && slot.page ? I18n.tr(slot.page.sections[slot.section].label).toUpperCase() : ""
        textFormat: Text.PlainText
        color: Pal.text_secondary
        font.pixelSize: 0.75 * Ui.rem
        font.weight: Font.DemiBold
    }

    Rectangle {
        id: piece
        objectName: slot.first ? "settings-card-" + slot.section + (slot.card > 0 ? "-" + slot.card : "") : ""
        y: slot.headHeight
        width: parent.width
        height: (slot.first ? slot.inset : 0) + row.height + (slot.last ? slot.inset : 0)
        radius: slot.first || slot.last ? slot.radius : 0
        color: Pal.surface
        // Square corners where the card goes on in the next or the previous row.
        Rectangle {
            visible: slot.first !== slot.last
            y: slot.first ? parent.height - height : 0
            width: parent.width
            height: Math.min(parent.height, slot.radius)
            color: Pal.surface
        }
    }

    SettingsRow {
        id: row
        x: 1.25 * Ui.rem
        y: piece.y + (slot.first ? slot.inset : 0)
        width: parent.width - 2.5 * Ui.rem
        height: implicitHeight
        page: slot.page
        section: slot.section
        last: slot.last
        key: slot.key
        kind: slot.kind
        label: slot.label
        description: slot.description
        on: slot.on
        entries: slot.entries
        buttonLabel: slot.buttonLabel
        controlWidth: slot.controlWidth
        icon: slot.icon
        buttonText: slot.buttonText
        swatches: slot.swatches
        look: slot.look
        fraction: slot.fraction
        extra: slot.extra
    }
}
