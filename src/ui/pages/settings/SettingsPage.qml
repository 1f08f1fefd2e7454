import QtQuick
import QtQuick.Controls
import Kelvarin

// The settings page: the search box and the twelve sections on the left ("sec-{label}"), the title
// and the selected section's rows on the right, or, while a search is typed, every section's
// matching rows under its name. Navigation and content scroll together ("settings-scroll").
Item {
    id: root
    objectName: "page-settings"
    property QtObject page: null

    readonly property real pad: 1.5 * Ui.rem
    // 15 rem (240 px at 100 %): the sections' names keep their room at a larger interface size.
    readonly property real navWidth: Math.max(240, 15 * Ui.rem)
    readonly property real gap: 2 * Ui.rem
    readonly property real contentWidth: Math.max(0, Math.min(860, width - 2 * pad - navWidth - gap))
    // The navigation's left edge: the two columns are centred, at least `pad` from the left.
    readonly property real columnX: Math.max(pad, (width - navWidth - gap - contentWidth) / 2)

    // The content column is a list of the rows shown (only those in sight are made); the navigation
    // lies in its content, left of the title, so that the two scroll together.
    ListView {
        id: list
        objectName: "settings-scroll"
        anchors.fill: parent
        clip: true
        interactive: false  // the wheel and the scrollbar move it; no dragging with the mouse
        boundsBehavior: Flickable.StopAtBounds
        model: root.page ? root.page.shownRows : null
        topMargin: root.pad
        leftMargin: root.columnX + root.navWidth + root.gap
        rightMargin: Math.max(0, root.width - leftMargin - root.contentWidth)
        cacheBuffer: 0  // rows are made as they come into sight, none ahead
        NoCurrentRow { list: list }  // the search box keeps the focus as rows change

        // Sized at once (no column laid out later), so the first frame starts the list under it.
        header: Item {
            width: root.contentWidth
            height: title.implicitHeight + Ui.rem
            SectionTitle {
                id: title
                objectName: "settings-title"
                width: parent.width
                text: root.page ? root.page.title : ""
                font.pixelSize: 1.5 * Ui.rem
                elide: Text.ElideRight
            }
        }

        delegate: SettingsShownRow {
            width: root.contentWidth
            page: root.page
        }

        // Room under the rows, and for the navigation when the rows end above it.
        footer: Item {
            width: root.contentWidth
            height: Math.max(6 * Ui.rem, navColumn.y + navColumn.height + 6 * Ui.rem - y)
        }

        Column {
            id: navColumn
            parent: list.contentItem
            x: -(root.navWidth + root.gap)
            y: list.headerItem ? list.headerItem.y : 0
            width: root.navWidth
            spacing: 0.25 * Ui.rem

            Item {
                width: parent.width
                height: 3 * Ui.rem  // the box and its 0.75 rem below
                Rectangle {
                    objectName: "settings-search"
                    width: parent.width
                    height: 2.25 * Ui.rem
                    radius: height / 2
                    color: Pal.bg
                    border.width: 1
                    border.color: search.activeFocus ? Pal.accent : Pal.border
                    Icon {
                        id: searchIcon
                        x: 0.75 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        width: Ui.rem
                        height: Ui.rem
                        color: Pal.text_secondary
                    }
                    TextInput {
                        id: search
                        objectName: "settings-search-input"
                        anchors.left: searchIcon.right
                        anchors.leftMargin: 0.5 * Ui.rem
                        anchors.right: parent.right
                        anchors.rightMargin: 0.75 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        color: Pal.text
                        selectionColor: Pal.selection
                        cursorDelegate: Caret {}
                        activeFocusOnTab: true
                        selectByMouse: true
                        clip: true
                        font.pixelSize: 0.875 * Ui.rem
                        onTextEdited: root.page.setQuery(text)
                        Text {
                            anchors.fill: parent
                            visible: search.text.length === 0
                            text: I18n.tr("Search settings")
                            textFormat: Text.PlainText
                            color: Pal.text_muted
                            font: search.font
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            Repeater {
                model: root.page ? root.page.sections : []
                delegate: Rectangle {
                    id: nav
                    required property var modelData
                    readonly property bool selected: root.page.section === modelData.index
                    objectName: "sec-" + modelData.label
                    width: parent.width
                    height: 2.5 * Ui.rem
                    radius: 0.5 * Ui.rem
                    color: selected ? Pal.chip_bg : (navHover.hovered ? Pal.hover : "transparent")
                    Row {
                        x: 0.75 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0.75 * Ui.rem
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: nav.modelData.icon
                            color: nav.selected ? Pal.accent : Pal.text
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: nav.width - 3.5 * Ui.rem
                            text: I18n.tr(nav.modelData.label)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Pal.text
                            font.pixelSize: 0.875 * Ui.rem
                            font.weight: nav.selected ? Font.DemiBold : Font.Normal
                        }
                    }
                    HoverHandler { id: navHover; cursorShape: Qt.PointingHandCursor }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.page.selectSection(nav.modelData.index)
                    }
                    KeyFocus { onActivated: root.page.selectSection(nav.modelData.index) }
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
        pageKey: "settings-scroll"
    }

    SettingsFileDialogs {
        page: root.page
    }

    // A press anywhere outside the text field being edited takes the focus from it, which saves it;
    // the press goes on to what lies under the pointer.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            const focused = root.Window.activeFocusItem
            if (focused && focused !== root && !focused.contains(focused.mapFromItem(root, mouse.x, mouse.y)))
                root.forceActiveFocus()
            mouse.accepted = false
        }
    }
}
