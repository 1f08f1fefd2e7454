import QtQuick
import Kelvarin

// The feed's toolbar: "All channels" and a chip per profile, a separator and the kind chips at the
// left; the status text, "Hide watched", "Refresh" and "Manage" at the right.
Item {
    id: root
    property QtObject page: null
    implicitHeight: Math.max(chips.height, buttons.height) + Ui.rem

    Flow {
        id: chips
        objectName: "feed-chips"
        width: Math.max(0, root.width - buttons.width - Ui.rem)
        spacing: 0.5 * Ui.rem
        Repeater {
            model: root.page ? root.page.profileChips : []
            delegate: Chip {
                required property var modelData
                objectName: modelData.id
                label: modelData.label
                selected: modelData.selected
                onClicked: root.page.selectProfile(modelData.value)
            }
        }
        Item {
            width: 1 + Ui.rem
            height: 1.5 * Ui.rem
            Rectangle {
                x: 0.5 * Ui.rem
                width: 1
                height: parent.height
                color: Pal.border
            }
        }
        Repeater {
            model: root.page ? root.page.kindChips : []
            delegate: Chip {
                required property var modelData
                objectName: modelData.id
                label: modelData.label
                selected: modelData.selected
                onClicked: root.page.selectKind(modelData.value)
            }
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        spacing: 0.75 * Ui.rem
        Text {
            objectName: "feed-status"
            anchors.verticalCenter: parent.verticalCenter
            visible: text.length > 0
            text: root.page ? root.page.status : ""
            textFormat: Text.PlainText
            color: Pal.text_secondary
            font.pixelSize: 0.75 * Ui.rem
        }
        PillButton {
            objectName: "hide-watched"
            readonly property bool on: root.page ? root.page.hideWatched : false
            icon: on ? "eye-off" : "eye"
            label: on ? "Watched hidden" : "Hide watched"
            onClicked: root.page.toggleHideWatched()
        }
        PillButton {
            objectName: "refresh"
            icon: "refresh-cw"
            label: "Refresh"
            onClicked: root.page.refreshFeed()
        }
        PillButton {
            objectName: "manage"
            icon: "users"
            label: "Manage"
            onClicked: root.page.manage()
        }
    }
}
