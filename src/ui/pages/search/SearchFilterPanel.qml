import QtQuick
import Kelvarin

// The Search page's filter panel: one column per group (its caption over a rule, then its options
// one under another), side by side, wrapping when the page is narrow. A chosen option is drawn in
// the text colour and bold. `groups` come from the page ([{title, options: [{id, label, chosen}]}]);
// a click reports the option's element name.
Rectangle {
    id: root
    property var groups: []
    signal chosen(string id)

    objectName: "search-filters"
    color: Pal.surface
    radius: 0.75 * Ui.rem
    implicitHeight: flow.implicitHeight + 2 * Ui.rem

    Flow {
        id: flow
        x: Ui.rem
        y: Ui.rem
        width: parent.width - 2 * Ui.rem
        spacing: 1.5 * Ui.rem

        Repeater {
            model: root.groups
            delegate: Column {
                id: group
                required property var modelData
                width: Math.max(150, implicitWidth)
                spacing: 0.5 * Ui.rem

                Column {
                    width: parent.width
                    spacing: 0.375 * Ui.rem
                    Text {
                        text: group.modelData.title
                        textFormat: Text.PlainText
                        color: Pal.text
                        font.pixelSize: 0.75 * Ui.rem
                        font.weight: Font.Bold
                    }
                    Rectangle { width: parent.width; height: 1; color: Pal.border }
                }
                Repeater {
                    model: group.modelData.options
                    delegate: Text {
                        required property var modelData
                        objectName: modelData.id
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: modelData.chosen || hover.hovered ? Pal.text : Pal.text_secondary
                        font.pixelSize: 0.875 * Ui.rem
                        font.weight: modelData.chosen ? Font.Bold : Font.Normal
                        HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.chosen(parent.modelData.id)
                        }
                    }
                }
            }
        }
    }
}
