pragma ComponentBehavior: Bound
import QtQuick
import Kelvarin

// A named input of the page across its row, with buttons beside it ("{id}"; a click reports its
// index). `wide`: {name, masked, buttons: [{id, icon, label}]}; a masked input shows one bullet per
// character.
Item {
    id: box
    property QtObject page
    property var wide: ({})
    signal picked(int index)

    implicitHeight: Math.max(field.implicitHeight, buttons.implicitHeight)

    SettingsTextBox {
        id: field
        anchors.left: parent.left
        anchors.right: buttons.left
        anchors.rightMargin: buttons.width > 0 ? 0.5 * Ui.rem : 0
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 2.25 * Ui.rem
        page: box.page
        name: box.wide.name || ""
        masked: box.wide.masked === true
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.5 * Ui.rem
        Repeater {
            model: box.wide.buttons || []
            delegate: PillButton {
                required property var modelData
                required property int index
                objectName: modelData.id
                icon: modelData.icon
                label: modelData.label
                onClicked: box.picked(index)
            }
        }
    }
}
