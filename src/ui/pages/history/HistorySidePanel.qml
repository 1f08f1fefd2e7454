import QtQuick
import Kelvarin

// The History page's side panel: the search box over whichever view is shown, "Clear all watch
// history" (after a confirmation), the watch history's pause switch and "Clear search history".
Column {
    id: root
    property QtObject page: null
    spacing: Ui.rem

    Item {
        width: parent.width
        height: field.height + 0.25 * Ui.rem + 1
        LibraryTextField {
            id: field
            objectName: "h-query"
            width: parent.width
            icon: "search"
            placeholder: "Search history"
            onEdited: text => root.page.setQuery(text)
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Pal.border
        }
    }
    PillButton {
        objectName: "h-clear"
        icon: "trash-2"
        label: "Clear all watch history"
        onClicked: root.page.clearHistory()
    }
    PillButton {
        objectName: "h-pause"
        readonly property bool on: root.page ? root.page.historyEnabled : true
        icon: on ? "pause" : "play"
        label: on ? "Pause watch history" : "Turn on watch history"
        onClicked: root.page.toggleHistory()
    }
    PillButton {
        objectName: "h-search"
        icon: "search-x"
        label: "Clear search history"
        onClicked: root.page.clearSearches()
    }
}
