import QtQuick
import QtQuick.Controls
import Kelvarin

// The chapters of the playing video, the current one marked and followed as playback goes on.
WatchSidePanel {
    id: chapters
    objectName: "w-chapters-panel"
    property QtObject page: null
    readonly property bool shown: page !== null && page.chaptersPanelOpen
    visible: shown
    height: shown ? implicitHeight : 0
    onShownChanged: if (page) page.setChaptersPanelShown(shown)
    Component.onCompleted: if (page) page.setChaptersPanelShown(shown)
    Component.onDestruction: if (page) page.setChaptersPanelShown(false)

    header: Item {
        width: parent.width
        height: 3.5 * Ui.rem
        Column {
            x: 0.75 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            Text { text: I18n.tr("Chapters"); textFormat: Text.PlainText; color: Pal.text; font.pixelSize: Ui.rem; font.weight: Font.Bold }
            Text {
                objectName: "chp-counter"
                text: chapters.page ? (chapters.page.currentChapter + 1) + " / " + chapters.page.playerChapters.count : ""
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
            }
        }
        IconButton {
            objectName: "chp-close"
            icon: "x"
            anchors.right: parent.right
            anchors.rightMargin: 0.5 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            onClicked: chapters.page.closeChaptersPanel()
        }
    }

    // Wheel turns over the list move the list only, never the page behind it.
    Item {
        objectName: "chapters-wrap"
        width: parent.width
        height: chapterList.height
        ListView {
            id: chapterList
            objectName: "chapters-list"
            width: parent.width
            height: Math.min(480, contentHeight + 0.5 * Ui.rem)
            topMargin: 0.25 * Ui.rem
            bottomMargin: 0.25 * Ui.rem
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: chapters.shown ? chapters.page.playerChapters : null
            delegate: Rectangle {
                id: chapterRow
                required property var rowData
                required property int index
                readonly property bool current: chapters.page && chapters.page.currentChapter === index
                objectName: "chp-" + index
                width: ListView.view.width
                height: Math.max(rowContent.implicitHeight, rowData.thumbnail ? 63 : 0) + Ui.rem
                color: current || rowArea.containsMouse ? Pal.hover : "transparent"
                Row {
                    id: rowContent
                    x: 0.75 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.75 * Ui.rem
                    DataImage {
                        visible: !!chapterRow.rowData.thumbnail
                        width: chapterRow.rowData.thumbnail ? 112 : 0
                        height: 63
                        source: chapterRow.rowData.thumbnail || ""
                        fit: DataImage.Cover
                        radius: 0.375 * Ui.rem
                        placeholderColor: Pal.chip_bg
                    }
                    PlayingMarker {
                        visible: !chapterRow.rowData.thumbnail
                        width: chapterRow.rowData.thumbnail ? 0 : 28
                        anchors.verticalCenter: parent.verticalCenter
                        current: chapterRow.current
                        number: chapterRow.index + 1
                        color: chapterRow.current ? Pal.accent : Pal.text_secondary
                        pixelSize: 0.875 * Ui.rem
                    }
                    Column {
                        width: chapterRow.width - 1.5 * Ui.rem - (chapterRow.rowData.thumbnail ? 112 : 28) - 0.75 * Ui.rem
                        spacing: 0.25 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width
                            text: chapterRow.rowData.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: Pal.text
                            font.pixelSize: 0.875 * Ui.rem
                            font.weight: Font.DemiBold
                        }
                        Text { text: chapterRow.rowData.timeText; textFormat: Text.PlainText; color: Pal.link; font.pixelSize: 0.75 * Ui.rem; font.weight: Font.Medium }
                    }
                }
                MouseArea { id: rowArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: chapters.page.seekAndShow(chapterRow.rowData.start) }
                KeyFocus {
                    onActivated: chapters.page.seekAndShow(chapterRow.rowData.start)
                    // The row the keyboard reaches scrolls into the list's view.
                    onActiveFocusChanged: if (activeFocus) chapterRow.ListView.view.positionViewAtIndex(chapterRow.index, ListView.Contain)
                }
            }
        }
        // Turns the list leaves over (at its ends) stop here instead of reaching the page.
        WheelHandler { onWheel: event => event.accepted = true }
    }
}
