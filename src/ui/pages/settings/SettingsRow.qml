import QtQuick
import Kelvarin

// One settings row: the label with its description on the left, the control on the right, moved
// under the texts when the two do not fit side by side (the texts keep at least 240 px). Wide
// controls (an introduction, a list, a wide input, the statistics card) always lie under the texts
// across the row; without texts they are the row. Drawn by a row of the page's content column
// (SettingsShownRow); the control reports to the page with the row's section and key. A line parts it
// from the next row of its card.
Item {
    id: row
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
    property QtObject page
    property int section
    // The last row of its card: the card's edge ends it, with no line of its own.
    property bool last: false

    readonly property real gapX: 1.5 * Ui.rem
    // The dropdown's and the text box's width at 100 %, growing with a larger interface size so
    // their text keeps its room.
    readonly property real shownControlWidth: controlWidth * Math.max(1, Ui.rem / 16)
    readonly property bool wide: kind >= SettingsRowsModel.IntroKind
    readonly property bool hasLabel: label.length > 0
    readonly property bool hasDescription: description.length > 0
    readonly property bool hasTexts: hasLabel || hasDescription
    readonly property bool wrapped: wide || width - control.width - gapX < 240
    readonly property real pad: wide && !hasTexts ? (kind === SettingsRowsModel.IntroKind ? 0.5 * Ui.rem : 0)
                                                  : 0.75 * Ui.rem
    readonly property real textsHeight: hasTexts ? texts.height : 0
    readonly property real lineHeight: wrapped ? textsHeight + (hasTexts ? 0.5 * Ui.rem : 0) + control.height
                                               : Math.max(texts.height, control.height)

    objectName: "row-" + key
    implicitHeight: lineHeight + 2 * pad

    // The label over the description, 0.125 rem apart; sized from the texts at once rather than by a
    // column laid out later, so a row made in a list has its height when the list places it.
    Item {
        id: texts
        visible: row.hasTexts
        y: row.pad + (row.wrapped ? 0 : (row.lineHeight - height) / 2)
        width: row.wrapped ? row.width : row.width - control.width - row.gapX
        height: (row.hasLabel ? labelText.height : 0) + (row.hasLabel && row.hasDescription ? 0.125 * Ui.rem : 0)
                + (row.hasDescription ? descriptionText.height : 0)
        Text {
            id: labelText
            visible: row.hasLabel
            width: parent.width
            text: row.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Pal.text
            font.pixelSize: 0.875 * Ui.rem
            font.weight: Font.Medium
        }
        Text {
            id: descriptionText
            visible: row.hasDescription
            y: row.hasLabel ? labelText.height + 0.125 * Ui.rem : 0
            width: parent.width
            text: row.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Pal.text_secondary
            font.pixelSize: 0.75 * Ui.rem
        }
    }

    Loader {
        id: control
        x: row.wrapped ? 0 : row.width - width
        y: !row.wrapped ? row.pad + (row.lineHeight - height) / 2
                        : row.hasTexts ? texts.y + texts.height + 0.5 * Ui.rem : row.pad
        sourceComponent: [toggleControl, segmentsControl, dropdownControl, textControl, buttonControl,
                          swatchesControl, previewControl, progressControl, noControl, introControl,
                          entriesControl, wideInputControl, statsControl][row.kind]
    }

    Rectangle {
        objectName: "line-" + row.key
        visible: !row.last && (!row.wide || row.hasTexts)
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Pal.border
    }

    Component {
        id: toggleControl
        SettingsToggle {
            objectName: row.key
            on: row.on === true
            onClicked: row.page.toggle(row.section, row.key)
        }
    }
    Component {
        id: segmentsControl
        SettingsSegments {
            choiceId: row.key
            entries: row.entries
            onPicked: index => row.page.pick(row.section, row.key, index)
        }
    }
    Component {
        id: dropdownControl
        Row {
            spacing: 0.75 * Ui.rem
            Rectangle {
                readonly property var swatch: row.extra ? row.extra.swatch : undefined
                objectName: row.key + "-swatch"
                visible: swatch !== undefined
                anchors.verticalCenter: parent.verticalCenter
                width: 0.75 * Ui.rem
                height: width
                radius: width / 2
                color: visible ? swatch : "transparent"
            }
            SettingsDropdown {
                ddId: row.key
                width: row.shownControlWidth
                entries: row.entries
                buttonLabel: row.buttonLabel
                open: row.page !== null && row.page.openDropdown === row.key
                listMaxHeight: row.page !== null ? row.page.listMaxHeight(Window.height) : 120
                onToggled: row.page.toggleDropdown(row.key)
                onPicked: index => row.page.pick(row.section, row.key, index)
                onDismissed: row.page.dismissDropdown()
            }
        }
    }
    Component {
        id: textControl
        SettingsTextBox {
            width: row.shownControlWidth
            page: row.page
            name: row.key
        }
    }
    Component {
        id: buttonControl
        PillButton {
            objectName: row.key
            icon: row.icon
            label: row.buttonText
            onClicked: row.page.press(row.section, row.key)
        }
    }
    Component {
        id: swatchesControl
        AccentSwatches {
            swatches: row.swatches
            onPicked: index => row.page.pick(row.section, row.key, index)
        }
    }
    Component {
        id: progressControl
        Row {
            spacing: 0.75 * Ui.rem
            SettingsProgress {
                objectName: row.key
                anchors.verticalCenter: parent.verticalCenter
                label: row.buttonText
                fraction: row.fraction
            }
            Repeater {
                model: row.extra ? row.extra.buttons : []
                delegate: PillButton {
                    required property var modelData
                    required property int index
                    objectName: modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    icon: modelData.icon
                    label: modelData.label
                    onClicked: row.page.pick(row.section, row.key, index)
                }
            }
        }
    }
    Component {
        id: previewControl
        CaptionPreviewBox {
            look: row.look
        }
    }
    Component {
        id: noControl
        Item {}
    }
    Component {
        id: introControl
        SettingsIntro {
            width: row.width
            objectName: row.key
            intro: row.extra
        }
    }
    Component {
        id: entriesControl
        SettingsEntries {
            width: row.width
            objectName: row.key
            entries: row.extra
            onPicked: index => row.page.pick(row.section, row.key, index)
        }
    }
    Component {
        id: wideInputControl
        SettingsWideInput {
            width: row.width
            page: row.page
            wide: row.extra
            onPicked: index => row.page.pick(row.section, row.key, index)
        }
    }
    Component {
        id: statsControl
        SettingsStatsCard {
            width: row.width
            objectName: row.key
            stats: row.extra
            onRefresh: row.page.press(row.section, row.key)
        }
    }
}
