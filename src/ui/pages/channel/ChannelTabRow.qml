import QtQuick
import Kelvarin

// The Channel page's tabs ("ct-{i}": the selected one underlined while no search is active) and,
// after them, the "Search channel" box: Enter searches inside the channel, the text stays.
Item {
    id: root
    property QtObject page: null
    implicitHeight: Math.max(tabs.implicitHeight, box.implicitHeight)

    Flickable {
        id: tabStrip
        anchors.left: parent.left
        anchors.right: box.left
        anchors.rightMargin: 1.5 * Ui.rem
        height: parent.height
        contentWidth: tabs.implicitWidth
        contentHeight: height
        clip: true
        interactive: contentWidth > width
        boundsBehavior: Flickable.StopAtBounds

        Row {
            id: tabs
            spacing: 1.5 * Ui.rem
            Repeater {
                model: root.page ? root.page.tabs : []
                delegate: Item {
                    id: tab
                    required property var modelData
                    required property int index
                    objectName: modelData.id
                    implicitWidth: label.implicitWidth
                    implicitHeight: label.implicitHeight + 1.5 * Ui.rem
                    Text {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.label
                        textFormat: Text.PlainText
                        color: tab.modelData.selected || hover.hovered ? Pal.text : Pal.text_secondary
                        font.pixelSize: Ui.rem
                        font.weight: Font.Medium
                    }
                    Rectangle {
                        visible: tab.modelData.selected
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        color: Pal.text
                    }
                    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.page.selectTab(tab.index)
                    }
                }
            }
        }
    }

    Row {
        id: box
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 220
        spacing: 0.5 * Ui.rem
        Icon {
            name: "search"
            width: Ui.rem
            height: Ui.rem
            color: Pal.text_secondary
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            width: parent.width - Ui.rem - parent.spacing
            height: input.implicitHeight + 0.5 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            Text {
                anchors.fill: input
                verticalAlignment: Text.AlignVCenter
                visible: input.text.length === 0
                text: I18n.tr("Search channel")
                textFormat: Text.PlainText
                color: Pal.text_muted
                font: input.font
                elide: Text.ElideRight
            }
            TextInput {
                id: input
                objectName: "ch-search"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                color: Pal.text
                selectionColor: Pal.selection
                cursorDelegate: Caret {}
                activeFocusOnTab: true
                selectedTextColor: "white"
                font.pixelSize: 0.875 * Ui.rem
                clip: true
                onAccepted: root.page.submitSearch(text)
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Pal.border
        z: -1
    }
}
