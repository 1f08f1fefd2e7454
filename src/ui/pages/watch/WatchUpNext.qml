import QtQuick
import Kelvarin

// "Up next" with the Autoplay switch, the related videos and playlists, a shelf of up to three
// Shorts, and a spinner while the next page of them loads.
Column {
    id: upNext
    objectName: "w-up-next"
    property QtObject page: null
    readonly property bool loaded: page !== null && page.detailsStatus === 1
    readonly property bool autoplayOn: AppSettings.autoplay_next === true
    // Kept apart from `visible`, which also turns false while the whole page is hidden.
    readonly property bool shown: loaded && AppSettings.hide_related !== true
    visible: shown
    height: shown ? implicitHeight : 0
    spacing: 0.5 * Ui.rem

    Item {
        width: parent.width
        height: autoplay.height + 0.25 * Ui.rem
        Text {
            anchors.verticalCenter: autoplay.verticalCenter
            text: I18n.tr("Up next")
            textFormat: Text.PlainText
            color: Pal.text
            font.pixelSize: Ui.rem
            font.weight: Font.DemiBold
        }
        Item {
            id: autoplay
            objectName: "autoplay"
            anchors.right: parent.right
            width: autoplayRow.implicitWidth
            height: 20
            Row {
                id: autoplayRow
                height: parent.height
                spacing: 0.5 * Ui.rem
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.tr("Autoplay")
                    textFormat: Text.PlainText
                    color: Pal.text_secondary
                    font.pixelSize: 0.75 * Ui.rem
                }
                Rectangle {
                    objectName: "autoplay-track"
                    width: 36
                    height: 14
                    radius: 7
                    anchors.verticalCenter: parent.verticalCenter
                    color: upNext.autoplayOn ? Pal.text_secondary : Pal.hover
                    Rectangle {
                        objectName: "autoplay-knob"
                        x: upNext.autoplayOn ? 16 : -2
                        y: -3
                        width: 20
                        height: 20
                        radius: 10
                        color: upNext.autoplayOn ? Pal.text : Pal.text_muted
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: upNext.page.toggleAutoplay()
            }
            KeyFocus { onActivated: upNext.page.toggleAutoplay() }
        }
    }

    // The page's scroll area. A row is built once it comes within half a screen of the page's view;
    // until then a row's height keeps its place.
    property Item viewport: null
    readonly property real rowHeight: 94 + 0.5 * Ui.rem
    // The rows first made are made a few in each turn of the event loop, so that no turn holds the
    // page for long; rows of a further page are made as they come near.
    readonly property int rowsPerTurn: 4
    property real rowsAllowed: 0
    function allowMoreRows() {
        rowsAllowed += rowsPerTurn
        if (rowsAllowed < related.count) Qt.callLater(allowMoreRows)
        else rowsAllowed = Infinity
    }
    Component.onCompleted: allowMoreRows()

    Repeater {
        id: related
        model: upNext.shown ? upNext.page.relatedRows : null
        delegate: Item {
            id: relatedSlot
            required property var rowData
            required property int index
            property bool wanted: false
            width: upNext.width
            height: relatedRow.item ? relatedRow.item.height : upNext.rowHeight

            function check() {
                const v = upNext.viewport
                if (wanted || !v) return
                const y = mapToItem(v.contentItem, 0, 0).y
                if (y <= v.contentY + 1.5 * v.height && y + height >= v.contentY - 0.5 * v.height) wanted = true
            }
            // Placed by the column after this (onYChanged); a row made at the top is in view at once.
            Component.onCompleted: if (!upNext.viewport || index === 0) wanted = true
            onYChanged: check()
            Connections {
                target: relatedSlot.wanted ? null : upNext.viewport
                function onContentYChanged() { relatedSlot.check() }
                function onHeightChanged() { relatedSlot.check() }
                function onContentHeightChanged() { relatedSlot.check() }
            }

            Loader {
                id: relatedRow
                readonly property var rowData: relatedSlot.rowData
                width: parent.width
                active: relatedSlot.wanted && relatedSlot.index < upNext.rowsAllowed
                sourceComponent: rowData.kind === "playlist" ? playlistRow : videoRow
            }
            Component {
                id: videoRow
                CompactVideoCard { item: relatedRow.rowData.item }
            }
            Component {
                id: playlistRow
                Rectangle {
                    objectName: "rp-" + relatedRow.rowData.id
                    height: 94 + 0.5 * Ui.rem
                    radius: 0.5 * Ui.rem
                    color: plArea.containsMouse ? Pal.hover : "transparent"
                    Row {
                        x: 0.25 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0.5 * Ui.rem
                        PlaylistThumbnail {
                            width: 168
                            height: 94
                            source: relatedRow.rowData.thumbnail || ""
                            countText: relatedRow.rowData.countText || ""
                        }
                        Column {
                            width: relatedRow.width - 168 - 1.25 * Ui.rem
                            Text {
                                width: parent.width
                                text: relatedRow.rowData.title || ""
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Pal.text
                                font.pixelSize: 0.875 * Ui.rem
                                font.weight: Font.DemiBold
                            }
                            Text {
                                visible: text.length > 0
                                text: relatedRow.rowData.channelName || ""
                                textFormat: Text.PlainText
                                color: Pal.text_secondary
                                font.pixelSize: 0.75 * Ui.rem
                            }
                        }
                    }
                    MouseArea { id: plArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: upNext.page.openRelated(relatedRow.rowData.index) }
                }
            }
        }
    }

    Column {
        objectName: "w-shorts-shelf"
        readonly property QtObject shorts: upNext.shown && upNext.rowsAllowed >= related.count ? upNext.page.relatedShorts : null
        visible: shorts !== null && shorts.count > 0
        width: parent.width
        spacing: 0.5 * Ui.rem
        topPadding: 0.5 * Ui.rem
        bottomPadding: 0.5 * Ui.rem
        Row {
            spacing: 0.5 * Ui.rem
            Icon { name: "zap"; width: Ui.rem; height: Ui.rem; color: Pal.accent }
            Text { text: "Shorts"; textFormat: Text.PlainText; color: Pal.text; font.weight: Font.DemiBold; font.pixelSize: Ui.rem }
        }
        Row {
            width: parent.width
            spacing: 0.5 * Ui.rem
            clip: true
            Repeater {
                model: parent.parent.shorts
                delegate: ShortCard {
                    required property var rowData
                    item: rowData.item
                    cardWidth: 126
                }
            }
        }
    }

    Spinner { visible: upNext.page !== null && upNext.page.relatedLoading }
}
