import QtQuick
import QtQuick.Controls
import Kelvarin

// A round icon button of the pop-over: 1.75 rem, its icon 1 rem. `label` is not drawn on it; it
// names the button for assistive tools and shows in a tooltip under the resting pointer.
Rectangle {
    id: button
    property string icon
    property color iconColor: Pal.text_secondary
    property color hoverColor: Pal.hover
    property string label
    signal clicked()

    implicitWidth: 1.75 * Ui.rem
    implicitHeight: 1.75 * Ui.rem
    radius: height / 2
    color: area.containsMouse ? hoverColor : "transparent"
    Accessible.name: label
    Accessible.role: Accessible.Button
    ToolTip.visible: area.containsMouse && label.length > 0
    ToolTip.delay: Ui.toolTipDelay
    ToolTip.text: label

    Icon {
        anchors.centerIn: parent
        width: Ui.rem
        height: Ui.rem
        name: button.icon
        color: button.iconColor
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    KeyFocus { onActivated: button.clicked() }
}
