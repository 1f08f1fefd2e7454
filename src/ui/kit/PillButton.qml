import QtQuick
import Kelvarin

// button: a pill 2.25 rem high with an optional icon and a label (an English interface text,
// translated here); an empty label gives an icon-only pill. Callers may set `color` (the
// background) and `textColor` (the label and the icon).
Rectangle {
    id: root
    property string icon
    property string label
    property color textColor: Pal.text
    readonly property string shownLabel: label.length > 0 ? I18n.tr(label) : ""
    readonly property bool hovered: hover.hovered
    signal clicked(var mouse)

    implicitHeight: 2.25 * Ui.rem
    implicitWidth: row.implicitWidth + 2 * Ui.rem
    radius: height / 2
    color: hovered ? Pal.hover : Pal.chip_bg

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0.5 * Ui.rem
        Icon {
            visible: root.icon.length > 0
            name: root.icon
            width: Ui.rem
            height: Ui.rem
            color: root.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: root.shownLabel.length > 0
            text: root.shownLabel
            textFormat: Text.PlainText
            color: root.textColor
            font.pixelSize: 0.875 * Ui.rem
            font.weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton
        onClicked: mouse => root.clicked(mouse)
    }
    KeyFocus {
        onActivated: root.clicked({button: Qt.LeftButton, modifiers: Qt.NoModifier, x: root.width / 2, y: root.height / 2})
    }
}
