import QtQuick
import QtQuick.Controls
import Kelvarin

// The downloads page: a title with "Clear list", "Change folder" and "Open folder", the folder and
// engine line, then the downloads newest first (a ListView, so only the rows on screen exist) or
// "No downloads yet". The column is at most 900 px wide and centred.
Item {
    id: root
    objectName: "page-downloads"
    property QtObject page: null

    readonly property real columnWidth: Math.min(900, width - 3 * Ui.rem)
    readonly property real sideMargin: (width - columnWidth) / 2

    ListView {
        id: list
        objectName: "dl-scroll"
        anchors.fill: parent
        clip: true
        model: root.page ? root.page.rows : null
        topMargin: 1.5 * Ui.rem
        bottomMargin: 6 * Ui.rem
        leftMargin: root.sideMargin
        rightMargin: root.sideMargin
        spacing: 0.75 * Ui.rem
        boundsBehavior: Flickable.StopAtBounds

        header: Column {
            width: root.columnWidth
            spacing: Ui.rem
            bottomPadding: Ui.rem

            Item {
                width: parent.width
                height: Math.max(title.implicitHeight, buttons.height)
                SectionTitle {
                    id: title
                    objectName: "dl-title"
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.tr("Downloads")
                    font.pixelSize: 1.875 * Ui.rem
                }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.5 * Ui.rem
                    PillButton {
                        objectName: "dl-clear"
                        visible: root.page && root.page.showClear
                        icon: "list-x"
                        label: "Clear list"
                        onClicked: root.page.clearList()
                    }
                    PillButton {
                        objectName: "dl-change"
                        icon: "folder-cog"
                        label: "Change folder"
                        onClicked: root.page.changeFolder()
                    }
                    PillButton {
                        objectName: "dl-folder"
                        icon: "folder-open"
                        label: "Open folder"
                        onClicked: root.page.openFolder()
                    }
                }
            }
            Text {
                objectName: "dl-saving"
                width: parent.width
                text: root.page ? root.page.savingLine : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Pal.text_secondary
                font.pixelSize: 0.875 * Ui.rem
            }
            StatusBlock {
                objectName: "dl-empty"
                visible: root.page && root.page.empty
                width: parent.width
                icon: "download"
                title: "No downloads yet"
                detail: ""
            }
        }

        delegate: Rectangle {
            id: row
            required property var rowData
            readonly property var downloadId: rowData.downloadId
            readonly property string title: rowData.title
            readonly property string thumbnail: rowData.thumbnail
            readonly property string subtitle: rowData.subtitle
            readonly property bool progressBar: rowData.progressBar
            readonly property real fill: rowData.fill
            readonly property string line: rowData.line
            readonly property int colour: rowData.colour
            readonly property var buttons: rowData.buttons

            objectName: "dl-" + downloadId
            width: root.columnWidth
            height: Math.max(90, info.implicitHeight) + 1.5 * Ui.rem
            radius: 0.75 * Ui.rem
            color: Pal.surface

            DataImage {
                id: thumb
                objectName: "dlt-" + row.downloadId
                x: 0.75 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                width: 160
                height: 90
                source: row.thumbnail
                fit: DataImage.Cover
                radius: 0.5 * Ui.rem
                placeholderColor: Pal.chip_bg
                fallbackColor: Pal.chip_bg
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.page.openVideo(row.downloadId)
                }
            }

            Column {
                id: info
                anchors.left: thumb.right
                anchors.leftMargin: Ui.rem
                anchors.right: actions.left
                anchors.rightMargin: Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.5 * Ui.rem

                Text {
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Pal.text
                    font.pixelSize: Ui.rem
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Pal.text_secondary
                    font.pixelSize: 0.75 * Ui.rem
                }
                Rectangle {
                    objectName: "dl-track-" + row.downloadId
                    visible: row.progressBar
                    width: parent.width
                    height: 4
                    radius: 2
                    color: Pal.hover
                    Rectangle {
                        objectName: "dl-fill-" + row.downloadId
                        width: parent.width * row.fill
                        height: parent.height
                        radius: 2
                        color: Pal.accent
                    }
                }
                Text {
                    objectName: "dl-line-" + row.downloadId
                    width: parent.width
                    text: row.line
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.colour === 1 ? "#2BA640" : row.colour === 2 ? "#FF4E45"
                         : row.colour === 3 ? Pal.text_muted : Pal.text_secondary
                    font.pixelSize: 0.75 * Ui.rem
                }
            }

            Row {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 0.75 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.25 * Ui.rem
                Repeater {
                    model: row.buttons
                    delegate: Loader {
                        id: slot
                        required property var modelData
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        sourceComponent: modelData.label.length > 0 ? labelled : iconOnly
                        Component {
                            id: labelled
                            PillButton {
                                objectName: slot.modelData.name
                                icon: slot.modelData.icon
                                label: slot.modelData.label
                                onClicked: root.page.act(row.downloadId, slot.modelData.action)
                            }
                        }
                        Component {
                            id: iconOnly
                            IconButton {
                                objectName: slot.modelData.name
                                icon: slot.modelData.icon
                                onClicked: root.page.act(row.downloadId, slot.modelData.action)
                            }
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
        pageKey: "dl-scroll"
    }
}
