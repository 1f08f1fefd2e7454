import QtQuick
import QtQuick.Controls
import Kelvarin

// The followed channels: "Subscriptions (n)" with the name filter, the profile chips with "New
// profile" (and "Delete profile" while one is chosen), then a row per channel: its avatar, its name
// (opens the channel), "In profile" for the chosen profile and the menu button (the profiles and
// "Unsubscribe"). A 900 px column, centred; the list is a ListView of the page's rows.
Item {
    id: root
    objectName: "page-channels"
    property QtObject page: null

    readonly property real pad: 1.5 * Ui.rem
    readonly property real columnWidth: Math.max(0, Math.min(width - 2 * pad, 900))
    readonly property real columnX: Math.round((width - columnWidth) / 2)

    ListView {
        id: list
        objectName: "chans-scroll"
        anchors.fill: parent
        clip: true
        interactive: false  // the wheel, the keys and the scrollbar move it
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        topMargin: root.pad
        bottomMargin: 6 * Ui.rem
        model: root.page ? root.page.rows : null
        NoCurrentRow { list: list }  // the filter in the header keeps the focus as rows change

        header: Column {
            x: root.columnX
            width: root.columnWidth
            spacing: Ui.rem
            bottomPadding: Ui.rem
            Item {
                width: parent.width
                height: Math.max(title.implicitHeight, filterBox.height)
                SectionTitle {
                    id: title
                    objectName: "chans-title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - filterBox.width - Ui.rem
                    elide: Text.ElideRight
                    text: root.page ? root.page.title : ""
                }
                Rectangle {
                    id: filterBox
                    anchors.right: parent.right
                    width: 260
                    height: filter.implicitHeight + 0.5 * Ui.rem
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Pal.border
                    LibraryTextField {
                        id: filter
                        objectName: "chans-filter"
                        x: 0.75 * Ui.rem
                        width: parent.width - 1.5 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        placeholder: "Filter channels"
                        onEdited: text => root.page.setFilter(text)
                    }
                }
            }
            Flow {
                objectName: "chans-chips"
                width: parent.width
                spacing: 0.5 * Ui.rem
                Repeater {
                    model: root.page ? root.page.chips : []
                    delegate: Chip {
                        required property var modelData
                        objectName: modelData.id
                        height: 2.25 * Ui.rem
                        label: modelData.label
                        selected: modelData.selected
                        onClicked: root.page.selectProfile(modelData.value)
                    }
                }
                PillButton {
                    objectName: "mp-new"
                    icon: "plus"
                    label: "New profile"
                    onClicked: root.page.newProfile()
                }
                PillButton {
                    objectName: "mp-del"
                    visible: root.page !== null && root.page.showDelete
                    icon: "trash-2"
                    label: "Delete profile"
                    onClicked: root.page.deleteProfile()
                }
            }
        }

        delegate: Item {
            id: row
            required property string key
            required property string text
            required property var item
            required property int number
            required property bool flag
            x: root.columnX
            width: root.columnWidth
            implicitHeight: box.height + 0.25 * Ui.rem

            ChannelCardModel {
                id: channel
                item: row.item
            }
            Rectangle {
                id: box
                width: parent.width
                height: 48 + Ui.rem
                radius: 0.5 * Ui.rem
                color: hover.hovered ? Pal.surface : "transparent"
                HoverHandler { id: hover }
                Avatar {
                    id: avatar
                    x: 0.75 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    size: 48
                    url: channel.avatar
                    name: row.text
                    alwaysShown: true
                }
                Text {
                    objectName: "mc-" + row.key
                    anchors.left: avatar.right
                    anchors.leftMargin: Ui.rem
                    anchors.right: actions.left
                    anchors.rightMargin: Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.text
                    textFormat: Text.PlainText
                    color: Pal.text
                    font.pixelSize: Ui.rem
                    elide: Text.ElideRight
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.page.openChannel(row.key)
                    }
                }
                Row {
                    id: actions
                    anchors.right: parent.right
                    anchors.rightMargin: 0.75 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.rem
                    PillButton {
                        objectName: "mpt-" + row.key
                        visible: row.number === 1
                        anchors.verticalCenter: parent.verticalCenter
                        icon: row.flag ? "square-check" : "square"
                        label: "In profile"
                        onClicked: root.page.toggleInProfile(row.key)
                    }
                    IconButton {
                        id: menuButton
                        objectName: "mpm-" + row.key
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "ellipsis-vertical"
                        onClicked: mouse => {
                            const at = mapToItem(null, mouse.x, mouse.y)
                            root.page.openMenu(row.key, at.x, at.y)
                        }
                    }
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
        pageKey: "chans-scroll"
    }
}
