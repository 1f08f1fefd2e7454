import QtQuick
import Kelvarin

// The playlist's toolbar above its rows: the search box (title and channel) and the five sort
// chips ("pl-sort-0" … "pl-sort-4"), over a line in the border colour.
Item {
    id: root
    property QtObject page: null
    implicitHeight: bar.height + 1.25 * Ui.rem

    Flow {
        id: bar
        width: parent.width
        spacing: 0.5 * Ui.rem
        Rectangle {
            width: 260
            height: 2 * Ui.rem
            radius: height / 2
            color: Pal.chip_bg
            LibraryTextField {
                objectName: "pl-search"
                x: 0.75 * Ui.rem
                width: parent.width - 1.5 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                icon: "search"
                placeholder: "Search in playlist"
                onEdited: text => root.page.setSearch(text)
            }
        }
        Repeater {
            model: root.page ? root.page.sortChips : []
            delegate: Chip {
                required property var modelData
                objectName: modelData.id
                height: 2 * Ui.rem
                label: modelData.label
                selected: modelData.selected
                onClicked: root.page.setSort(modelData.value)
            }
        }
    }
    Rectangle {
        y: bar.height + 0.75 * Ui.rem
        width: parent.width
        height: 1
        color: Pal.border
    }
}
