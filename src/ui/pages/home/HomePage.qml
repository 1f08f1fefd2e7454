import QtQuick
import QtQuick.Controls
import Kelvarin

// The Home page: the category chips, then the feed's state or its list. The list is a ListView of
// the page's rows (grid rows of cards, one Shorts shelf, a loading row), so only the rows on screen
// exist; it reports its geometry to the page, which asks for the next page near the end.
Item {
    id: root
    objectName: "page-home"
    property QtObject page: null

    readonly property real sideMargin: 1.5 * Ui.rem

    onWidthChanged: if (page) page.setLayout(width - 2 * sideMargin, Ui.rem)
    Connections {
        target: Ui
        function onRemChanged() { if (root.page) root.page.setLayout(root.width - 2 * root.sideMargin, Ui.rem) }
    }
    Component.onCompleted: if (page) page.setLayout(width - 2 * sideMargin, Ui.rem)

    Row {
        id: chipRow
        objectName: "home-chips"
        x: root.sideMargin
        y: 0.75 * Ui.rem
        width: root.width - 2 * root.sideMargin
        height: implicitHeight
        spacing: 0.75 * Ui.rem
        clip: true
        // A chip chosen from the keyboard keeps the focus when the chips are made anew (during the
        // choice, which ends the chosen delegate: nothing of it runs after).
        property string keyboardChip: ""
        function choose(id, value, keyboard) {
            keyboardChip = keyboard ? id : ""
            root.page.selectCategory(value)
            keyboardChip = ""
        }
        Repeater {
            model: root.page ? root.page.chips : []
            delegate: Chip {
                required property var modelData
                objectName: modelData.id
                label: modelData.label
                selected: modelData.selected
                onClicked: mouse => chipRow.choose(modelData.id, modelData.value, mouse.keyboard === true)
            }
            onItemAdded: (index, item) => {
                if (item.objectName === chipRow.keyboardChip)
                    item.takeKeyFocus()
            }
        }
    }

    Item {
        id: content
        anchors.top: chipRow.bottom
        anchors.topMargin: 0.75 * Ui.rem
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        readonly property int state: root.page ? root.page.state : 0

        Spinner {
            objectName: "home-loading"
            visible: content.state === 0
            running: visible
        }
        StatusBlock {
            objectName: "home-error"
            visible: content.state === 2
            icon: "circle-alert"
            title: "Something went wrong"
            detail: root.page ? root.page.errorText : ""
        }
        StatusBlock {
            objectName: "home-empty"
            visible: content.state === 1 && root.page && !root.page.showList
            icon: "tv"
            title: "Nothing here yet"
            detail: root.page ? root.page.emptyText : ""
        }

        ListView {
            id: list
            objectName: "home-scroll"
            anchors.fill: parent
            visible: content.state === 1 && root.page && root.page.showList
            clip: true
            topMargin: 0.5 * Ui.rem
            leftMargin: root.sideMargin
            rightMargin: root.sideMargin
            boundsBehavior: Flickable.StopAtBounds
            interactive: false  // the wheel, the keys and the scrollbar move it
            reuseItems: true
            model: root.page ? root.page.rows : null
            readonly property real cardWidth: root.page ? root.page.cardWidth : 300

            function report() {
                // Rows just added are not laid out yet: the geometry comes once they are.
                if (count > 0 && contentHeight <= 0) return
                if (root.page && visible)
                    root.page.listMoved(contentHeight + topMargin, height, contentY - originY)
            }
            onContentYChanged: report()
            onContentHeightChanged: report()
            onHeightChanged: report()
            onVisibleChanged: report()

            delegate: Loader {
                id: rowLoader
                required property var rowData
                required property int index
                readonly property int kind: rowData.kind
                readonly property real gap: rowData.gap
                readonly property var items: rowData.items
                width: ListView.view.width - list.leftMargin - list.rightMargin
                sourceComponent: kind === 0 ? gridRow : (kind === 1 ? shelfRow : loadingRow)

                Component {
                    id: gridRow
                    Item {
                        implicitHeight: cards.implicitHeight + rowLoader.gap
                        Row {
                            id: cards
                            spacing: Ui.rem
                            Repeater {
                                model: rowLoader.items
                                delegate: ItemCard {
                                    required property var modelData
                                    item: modelData
                                    cardWidth: list.cardWidth
                                    showChannel: true
                                }
                            }
                        }
                    }
                }
                Component {
                    id: shelfRow
                    Item {
                        implicitHeight: shelf.implicitHeight + rowLoader.gap
                        Column {
                            id: shelf
                            objectName: "home-shorts"
                            spacing: Ui.rem
                            Row {
                                spacing: 0.5 * Ui.rem
                                Icon {
                                    name: "zap"
                                    color: Pal.accent
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                SectionTitle {
                                    text: "Shorts"
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            Row {
                                spacing: Ui.rem
                                Repeater {
                                    model: rowLoader.items
                                    delegate: ShortCard {
                                        required property var modelData
                                        item: modelData
                                        cardWidth: 200
                                    }
                                }
                            }
                        }
                    }
                }
                Component {
                    id: loadingRow
                    Item {
                        objectName: "home-loading-more"
                        implicitHeight: spinner.implicitHeight + rowLoader.gap
                        Spinner { id: spinner }
                    }
                }
            }

            ScrollBar.vertical: ScrollBar {
                objectName: "page-scrollbar"
                policy: AppSettings.always_scrollbars === true ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
        }
        PageScroller {
            target: list
            pageKey: "home-scroll"
        }
    }

    Connections {
        target: root.page
        function onListReset() { list.positionViewAtBeginning() }
    }
}
