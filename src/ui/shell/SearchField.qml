import QtQuick
import Kelvarin

// The top bar's search box: the field, the search button and, while the field is in use, the
// suggestion list under the field ("sug-{i}" rows; past searches carry "sugx-{i}" to remove them).
// Rows react to the left button going down. Suggestions are outside text: plain text only.
Item {
    id: box
    objectName: "search-box"
    // Where the suggestion list is drawn: a layer above the page and the other ordinary content.
    property Item popupLayer: null
    readonly property alias inputFocused: input.activeFocus
    readonly property alias text: input.text
    // The user typed into the field since the shell last set it: a page that comes up keeps it.
    property bool typed: false

    // "/" and the other search keys: the field with its text selected, so typing replaces it.
    function focusField() {
        input.forceActiveFocus()
        input.selectAll()
    }

    implicitHeight: 2.5 * Ui.rem

    Connections {
        target: Shell
        function onSearchTextReplaced(text) {
            input.text = text
            box.typed = false
        }
        function onSearchTextShown(text) {
            if (!box.typed)
                input.text = text
        }
        function onFocusSearchRequested() {
            box.focusField()
        }
    }

    PanelRect {
        id: field
        anchors.left: parent.left
        anchors.right: button.left
        height: parent.height
        color: Pal.dark ? "#121212" : Pal.bg
        borderColor: Pal.border
        borderWidth: 1
        topLeftRadius: 9999
        bottomLeftRadius: 9999

        Text {
            anchors.fill: input
            verticalAlignment: Text.AlignVCenter
            visible: input.text.length === 0
            text: I18n.tr("Search or paste a YouTube link")
            color: Pal.text_muted
            font: input.font
            elide: Text.ElideRight
        }

        TextInput {
            id: input
            objectName: "search-input"
            anchors.left: parent.left
            anchors.leftMargin: Ui.rem
            anchors.right: parent.right
            anchors.rightMargin: 0.5 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            color: Pal.text
            selectionColor: Pal.selection
            cursorDelegate: Caret {}
            activeFocusOnTab: true
            selectedTextColor: "white"
            font.pixelSize: Ui.rem
            clip: true
            onTextEdited: {
                box.typed = true
                Shell.searchTextChanged(text)
            }
            onAccepted: Shell.searchEnter(text)
            onActiveFocusChanged: Shell.searchFocusChanged(activeFocus, text)
        }
    }

    PanelRect {
        id: button
        objectName: "search-btn"
        anchors.right: parent.right
        width: 64
        height: parent.height
        color: buttonArea.containsMouse ? Pal.hover : Pal.chip_bg
        borderColor: Pal.border
        borderWidth: 1
        borderLeft: false
        topRightRadius: 9999
        bottomRightRadius: 9999

        Icon {
            anchors.centerIn: parent
            name: "search"
        }

        MouseArea {
            id: buttonArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: Shell.submitSearch(input.text)
        }
        KeyFocus { onActivated: Shell.submitSearch(input.text) }
    }

    Item {
        id: popup
        parent: box.popupLayer ? box.popupLayer : box
        // 44 px below the top of the box, under the field and not under the button; placed again
        // when the box moves (the window was resized).
        readonly property point origin: {
            box.x
            box.width
            return box.popupLayer ? box.mapToItem(box.popupLayer, 0, 44) : Qt.point(0, 44)
        }
        x: origin.x
        y: origin.y
        width: box.width - 64
        height: list.height
        visible: rows.count > 0

        BoxShadow {
            preset: BoxShadow.Small
            radius: list.radius
            anchors.fill: list
            anchors.margins: -extent
        }

        Rectangle {
            id: list
            objectName: "suggestions"
            width: parent.width
            height: column.implicitHeight + Ui.rem
            radius: 0.75 * Ui.rem
            color: Pal.elevated
            border.width: 1
            border.color: Pal.border

            Column {
                id: column
                y: 0.5 * Ui.rem
                width: parent.width

                Repeater {
                    id: rows
                    model: Shell.suggestions
                    delegate: Rectangle {
                        id: row
                        required property int index
                        required property string text
                        required property bool past
                        required property bool highlighted

                        objectName: "sug-" + index
                        width: column.width
                        height: Math.max(label.implicitHeight, remove.implicitHeight) + 0.75 * Ui.rem
                        color: highlighted || rowArea.containsMouse ? Pal.hover : "transparent"

                        MouseArea {
                            id: rowArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onPressed: Shell.submitSearch(row.text)
                        }

                        Icon {
                            id: rowIcon
                            x: Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                            width: Ui.rem
                            height: Ui.rem
                            name: row.past ? "history" : "search"
                            color: Pal.text_secondary
                        }

                        Text {
                            id: label
                            anchors.left: rowIcon.right
                            anchors.leftMargin: 0.75 * Ui.rem
                            anchors.right: remove.visible ? remove.left : parent.right
                            anchors.rightMargin: remove.visible ? 0.75 * Ui.rem : Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Pal.text
                            font.pixelSize: Ui.rem
                            font.weight: Font.Medium
                        }

                        Text {
                            id: remove
                            objectName: "sugx-" + row.index
                            visible: row.past
                            anchors.right: parent.right
                            anchors.rightMargin: Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                            text: I18n.tr("Remove")
                            color: Pal.link
                            font.pixelSize: 0.75 * Ui.rem

                            // Handled here alone: the row does not also submit.
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onPressed: Shell.removeSuggestion(row.text, input.text)
                            }
                        }
                    }
                }
            }
        }
    }
}
