import QtQuick
import Kelvarin

// chip: a rounded label (shown as given); selected chips invert and do not react to hover. Enter or
// Space while it holds the keyboard focus clicks it (the click's `keyboard` is then true).
Rectangle {
    id: root
    property string label
    property bool selected: false
    readonly property bool hovered: hover.hovered
    signal clicked(var mouse)

    implicitHeight: text.implicitHeight + 0.75 * Ui.rem
    implicitWidth: text.implicitWidth + 1.5 * Ui.rem
    radius: 0.5 * Ui.rem
    color: selected ? Pal.chip_active_bg : (hovered ? Pal.hover : Pal.chip_bg)

    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        color: root.selected ? Pal.chip_active_text : Pal.text
        font.pixelSize: 0.875 * Ui.rem
        font.weight: Font.Medium
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        onClicked: mouse => root.clicked(mouse)
    }
    KeyFocus {
        id: keyFocus
        onActivated: root.clicked({button: Qt.LeftButton, modifiers: Qt.NoModifier, x: root.width / 2,
                                   y: root.height / 2, keyboard: true})
    }
    // Gives the chip the keyboard focus (its ring), as Tab would.
    function takeKeyFocus() {
        keyFocus.forceActiveFocus(Qt.TabFocusReason)
    }
}
