import QtQuick
import Kelvarin

// The downloads pop-over under the top bar's downloads button: the newest downloads with their
// state, progress and actions, "Open folder" and "Open downloads page". A press outside the panel
// closes it and still reaches what lies under the pointer; a press on `toggleButton` is left to
// that button, which closes it by itself.
Item {
    id: popover
    property DownloadsModel downloads: null
    property bool open: false
    property Item toggleButton: null
    signal dismissed()

    readonly property bool anyFinished: downloads ? downloads.anyFinished : false
    readonly property bool empty: downloads ? downloads.empty : true

    visible: open
    onOpenChanged: if (open && downloads) downloads.refresh()

    MouseArea {
        objectName: "dlp-scrim"
        anchors.fill: parent
        enabled: popover.open
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            const b = popover.toggleButton
            const onToggle = b && b.visible && b.contains(mapToItem(b, mouse.x, mouse.y))
            if (mouse.button === Qt.LeftButton && !onToggle)
                popover.dismissed()
            mouse.accepted = false
        }
    }

    BoxShadow {
        preset: BoxShadow.Large
        radius: panel.radius
        anchors.fill: panel
        anchors.margins: -extent
    }

    Rectangle {
        id: panel
        objectName: "dlp"
        anchors.top: parent.top
        anchors.topMargin: 52
        anchors.right: parent.right
        anchors.rightMargin: 150
        width: 400
        height: header.height + list.height + footer.height
        radius: 0.75 * Ui.rem
        color: Pal.elevated
        border.width: 1
        border.color: Pal.border

        // A press inside the panel does not close it.
        MouseArea {
            anchors.fill: parent
        }

        Item {
            id: header
            width: parent.width
            height: Math.max(title.implicitHeight, clear.visible ? clear.implicitHeight : 0) + 1.25 * Ui.rem

            Text {
                id: title
                x: Ui.rem
                y: 0.75 * Ui.rem + (parent.height - 1.25 * Ui.rem - implicitHeight) / 2
                text: I18n.tr("Downloads")
                color: Pal.text
                font.pixelSize: Ui.rem
                font.weight: Font.DemiBold
            }

            PopoverTextButton {
                id: clear
                objectName: "dlp-clear"
                visible: popover.anyFinished
                anchors.right: parent.right
                anchors.rightMargin: Ui.rem
                y: 0.75 * Ui.rem + (parent.height - 1.25 * Ui.rem - height) / 2
                label: "Clear list"
                onClicked: popover.downloads.clearList()
            }
        }

        ListView {
            id: list
            objectName: "dlp-list"
            anchors.top: header.bottom
            width: parent.width
            height: popover.empty ? emptyState.height + 0.5 * Ui.rem
                                          : Math.min(420, contentHeight + topMargin + bottomMargin)
            topMargin: 0.25 * Ui.rem
            bottomMargin: 0.25 * Ui.rem
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: popover.downloads

            Column {
                id: emptyState
                visible: popover.empty
                width: parent.width
                topPadding: 2 * Ui.rem
                bottomPadding: 2 * Ui.rem
                spacing: 0.5 * Ui.rem
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 2 * Ui.rem
                    height: 2 * Ui.rem
                    name: "download"
                    color: Pal.text_muted
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: I18n.tr("No downloads yet")
                    color: Pal.text_secondary
                    font.pixelSize: 0.875 * Ui.rem
                }
            }

            delegate: Rectangle {
                id: row
                required property var downloadId
                required property string label
                required property string thumbnail
                required property string status
                required property bool failed
                required property bool progressBar
                required property real fill
                required property bool done
                required property var actions

                objectName: "dlp-" + downloadId
                x: 0.25 * Ui.rem
                width: ListView.view.width - 0.5 * Ui.rem
                height: Math.max(40, texts.implicitHeight) + Ui.rem
                radius: 0.5 * Ui.rem
                color: rowArea.containsMouse ? Pal.hover : "transparent"

                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: row.done ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: popover.downloads.openRow(row.downloadId)
                }

                DataImage {
                    id: thumb
                    x: 0.75 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    width: 72
                    height: 40
                    source: row.thumbnail
                    fit: DataImage.Cover
                    radius: 0.375 * Ui.rem
                    placeholderColor: Pal.chip_bg
                    fallbackColor: Pal.chip_bg
                }

                Column {
                    id: texts
                    anchors.left: thumb.right
                    anchors.leftMargin: 0.75 * Ui.rem
                    anchors.right: buttons.left
                    anchors.rightMargin: 0.75 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.125 * Ui.rem

                    Text {
                        width: parent.width
                        text: row.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Pal.text
                        font.pixelSize: 0.875 * Ui.rem
                        font.weight: Font.Medium
                    }
                    Text {
                        width: parent.width
                        text: row.status
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: row.failed ? "#FF4E45" : Pal.text_secondary
                        font.pixelSize: 0.75 * Ui.rem
                    }
                    Item {
                        visible: row.progressBar
                        width: parent.width
                        height: 3 + 0.25 * Ui.rem
                        Rectangle {
                            objectName: "dlp-track-" + row.downloadId
                            y: 0.25 * Ui.rem
                            width: parent.width
                            height: 3
                            radius: 1.5
                            color: Pal.border
                            Rectangle {
                                objectName: "dlp-fill-" + row.downloadId
                                width: parent.width * row.fill
                                height: parent.height
                                radius: 1.5
                                color: Pal.accent
                            }
                        }
                    }
                }

                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.rightMargin: 0.75 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.75 * Ui.rem
                    Repeater {
                        model: row.actions
                        delegate: PopoverIconButton {
                            required property var modelData
                            objectName: modelData.name
                            icon: modelData.icon
                            label: modelData.label
                            onClicked: popover.downloads.rowAction(row.downloadId, modelData.kind)
                        }
                    }
                }
            }
        }

        PanelRect {
            id: footer
            anchors.top: list.bottom
            width: parent.width
            height: Math.max(folder.height, page.height) + Ui.rem
            borderColor: Pal.border
            borderWidth: 1
            borderTop: true
            borderRight: false
            borderBottom: false
            borderLeft: false

            PopoverTextButton {
                id: folder
                objectName: "dlp-folder"
                x: 0.5 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                label: "Open folder"
                onClicked: popover.downloads.openFolder()
            }
            PopoverTextButton {
                id: page
                objectName: "dlp-page"
                anchors.right: parent.right
                anchors.rightMargin: 0.5 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                label: "Open downloads page"
                onClicked: popover.downloads.openPage()
            }
        }
    }
}
