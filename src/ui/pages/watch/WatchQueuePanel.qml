import QtQuick
import Kelvarin

// The Player's queue: its title and position, every entry with its number (the playing one marked
// and kept in view), shuffle and clear.
WatchSidePanel {
    id: queuePanel
    objectName: "w-queue"
    property QtObject page: null
    readonly property QtObject entries: page ? page.queue : null
    readonly property bool shown: entries !== null && entries.count >= 2
    visible: shown
    height: shown ? implicitHeight : 0

    Connections {
        target: queuePanel.page
        function onQueueScrollRequested(row) { list.positionViewAtIndex(row, ListView.Beginning) }
    }
    // Made when the queue grows to two entries: the entry before the playing one in view.
    Component.onCompleted: if (page && page.queueCurrent > 0) list.positionViewAtIndex(page.queueCurrent - 1, ListView.Beginning)

    header: Item {
        width: parent.width
        height: 3.5 * Ui.rem
        Column {
            x: 0.75 * Ui.rem
            width: parent.width - 7 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "q-title"
                width: parent.width
                text: queuePanel.page ? queuePanel.page.queueTitle : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Pal.text
                font.pixelSize: Ui.rem
                font.weight: Font.Bold
            }
            Text {
                objectName: "q-counter"
                text: queuePanel.page ? queuePanel.page.queueCounter : ""
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 0.5 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            IconButton { objectName: "q-shuffle"; icon: "shuffle"; onClicked: queuePanel.page.shuffleQueue() }
            IconButton { objectName: "q-clear"; icon: "x"; onClicked: queuePanel.page.clearQueue() }
        }
    }

    // Wheel turns over the list move the list only, never the page behind it.
    Item {
        objectName: "queue-wrap"
        width: parent.width
        height: list.height
        ListView {
            id: list
            objectName: "queue-list"
            width: parent.width
            height: Math.min(400, contentHeight)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: queuePanel.entries
            delegate: Row {
                id: entry
                required property var rowData
                required property int index
                readonly property bool current: queuePanel.page && queuePanel.page.queueCurrent === index
                width: ListView.view.width
                spacing: 0.25 * Ui.rem
                PlayingMarker {
                    width: 1.25 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    current: entry.current
                    number: entry.index + 1
                }
                CompactVideoCard {
                    width: entry.width - 1.5 * Ui.rem
                    item: entry.rowData.item
                    highlighted: entry.current
                    overridesClick: true
                    onActivated: queuePanel.page.playQueueEntry(entry.index)
                }
            }
        }
        // Turns the list leaves over (at its ends) stop here instead of reaching the page.
        WheelHandler { onWheel: event => event.accepted = true }
    }
}
