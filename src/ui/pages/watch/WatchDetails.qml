import QtQuick
import Kelvarin

// The details under the player: title, channel row, the action bar with the rating pill, and the
// description box with its chapters strip.
Column {
    id: details
    objectName: "w-details"
    property QtObject page: null
    spacing: 0.75 * Ui.rem
    topPadding: 0.75 * Ui.rem

    Text {
        objectName: "w-title"
        width: parent.width
        text: details.page ? details.page.title : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Pal.text
        font.pixelSize: 1.25 * Ui.rem
        font.weight: Font.Bold
    }

    Flow {
        width: parent.width
        spacing: 0.75 * Ui.rem

        Row {
            spacing: 0.75 * Ui.rem
            height: 2.5 * Ui.rem
            Row {
                objectName: "w-chan"
                spacing: 0.75 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                Avatar {
                    url: details.page ? details.page.channelAvatar : ""
                    name: details.page ? details.page.channelName : ""
                    size: 40
                }
                Column {
                    id: channelText
                    // What the avatar and the Subscribe button leave of the row: a longer name is cut.
                    readonly property real room: Math.max(0, details.width - 40 - 1.5 * Ui.rem - subscribe.width)
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: Math.min(implicitWidth, channelText.room)
                        text: details.page ? details.page.channelName : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Pal.text
                        font.pixelSize: Ui.rem
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: Math.min(implicitWidth, channelText.room)
                        visible: text.length > 0
                        text: details.page ? details.page.subscribersText : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Pal.text_secondary
                        font.pixelSize: 0.75 * Ui.rem
                    }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: details.page.openChannel() }
            }
            SubscribeButton {
                id: subscribe
                objectName: "w-sub"
                anchors.verticalCenter: parent.verticalCenter
                subscribed: details.page !== null && details.page.subscribed
                onClicked: details.page.toggleSubscription()
            }
        }

        Row {
            objectName: "w-actions"
            spacing: 0.5 * Ui.rem
            Column {
                Rectangle {
                    objectName: "w-rating"
                    height: 2.25 * Ui.rem
                    width: likeButton.width + 1 + dislikeButton.width
                    radius: height / 2
                    color: Pal.chip_bg
                    Row {
                        height: parent.height
                        Rectangle {
                            id: likeButton
                            objectName: "w-like"
                            height: parent.height
                            width: likeRow.implicitWidth + 1.75 * Ui.rem
                            radius: height / 2
                            color: (details.page && details.page.rating.value === 1) || likeHover.hovered ? Pal.hover : "transparent"
                            Row {
                                id: likeRow
                                x: Ui.rem
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0.5 * Ui.rem
                                Icon {
                                    objectName: "w-like-icon"
                                    name: "thumbs-up"
                                    width: 1.25 * Ui.rem
                                    height: 1.25 * Ui.rem
                                    color: details.page && details.page.rating.value === 1 ? Pal.accent : Pal.text
                                }
                                Text {
                                    objectName: "w-like-label"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: details.page ? details.page.rating.likeLabel : ""
                                    textFormat: Text.PlainText
                                    color: Pal.text
                                    font.pixelSize: 0.875 * Ui.rem
                                    font.weight: Font.Medium
                                }
                            }
                            HoverHandler { id: likeHover; cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: details.page.rating.like() }
                        }
                        Rectangle {
                            width: 1
                            height: 1.5 * Ui.rem
                            anchors.verticalCenter: parent.verticalCenter
                            color: Pal.border
                        }
                        Rectangle {
                            id: dislikeButton
                            objectName: "w-dislike"
                            height: parent.height
                            width: dislikeRow.implicitWidth + 1.75 * Ui.rem
                            radius: height / 2
                            color: (details.page && details.page.rating.value === -1) || dislikeHover.hovered ? Pal.hover : "transparent"
                            Row {
                                id: dislikeRow
                                x: 0.75 * Ui.rem
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0.5 * Ui.rem
                                Icon {
                                    objectName: "w-dislike-icon"
                                    name: "thumbs-down"
                                    width: 1.25 * Ui.rem
                                    height: 1.25 * Ui.rem
                                    color: details.page && details.page.rating.value === -1 ? Pal.accent : Pal.text
                                }
                                Text {
                                    objectName: "w-dislike-label"
                                    visible: text.length > 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: details.page ? details.page.rating.dislikeLabel : ""
                                    textFormat: Text.PlainText
                                    color: Pal.text
                                    font.pixelSize: 0.875 * Ui.rem
                                    font.weight: Font.Medium
                                }
                            }
                            HoverHandler { id: dislikeHover; cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: details.page.rating.dislike() }
                        }
                    }
                }
                Item {
                    readonly property bool shown: details.page !== null && details.page.rating.hasRatio
                    visible: shown
                    width: parent.width
                    height: shown ? 0.25 * Ui.rem + 2 : 0
                    Rectangle {
                        objectName: "w-ratio"
                        y: 0.25 * Ui.rem
                        x: Ui.rem
                        width: parent.width - 2 * Ui.rem
                        height: 2
                        radius: 1
                        color: Pal.text_muted
                        Rectangle {
                            objectName: "w-ratio-fill"
                            height: parent.height
                            width: parent.width * (details.page ? details.page.rating.ratio : 0)
                            radius: 1
                            color: Pal.text
                        }
                    }
                }
            }
            PillButton { objectName: "w-share"; icon: "share-2"; label: "Share"; onClicked: details.page.share() }
            PillButton {
                objectName: "w-dl"
                icon: "download"
                label: "Download"
                onClicked: mouse => { const p = mapToItem(null, mouse.x, mouse.y); details.page.openDownloadMenu(p.x, p.y) }
            }
            PillButton { objectName: "w-save"; icon: "bookmark"; label: "Save"; onClicked: details.page.saveToPlaylist() }
            PillButton {
                objectName: "w-more"
                icon: "ellipsis"
                implicitWidth: 2.25 * Ui.rem
                onClicked: mouse => { const p = mapToItem(null, mouse.x, mouse.y); details.page.openMoreMenu(p.x, p.y) }
            }
        }
    }

    Rectangle {
        id: desc
        objectName: "desc"
        readonly property bool shown: AppSettings.hide_description !== true
        visible: shown
        width: parent.width
        height: shown ? descColumn.implicitHeight + 1.5 * Ui.rem : 0
        radius: 0.75 * Ui.rem
        color: !details.page || details.page.descriptionExpanded || !descArea.containsMouse ? Pal.chip_bg : Pal.hover
        MouseArea {
            id: descArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: details.page && !details.page.descriptionExpanded ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: details.page.expandDescription()
        }
        KeyFocus { onActivated: details.page.expandDescription() }

        Column {
            id: descColumn
            x: 0.75 * Ui.rem
            y: 0.75 * Ui.rem
            width: parent.width - 1.5 * Ui.rem
            spacing: 0.5 * Ui.rem
            Text {
                objectName: "w-info"
                width: parent.width
                text: details.page ? details.page.infoLine : ""
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: 0.875 * Ui.rem
                font.weight: Font.DemiBold
            }
            // In pieces, each laid out on its own: a long description is never one huge text.
            Column {
                width: parent.width
                Repeater {
                    model: details.page ? details.page.descriptionPieces : []
                    RichTextView {
                        required property string modelData
                        required property int index
                        objectName: index === 0 ? "desc-text" : "desc-text-" + index
                        width: parent.width
                        text: modelData
                        color: Pal.text
                        linkColor: Pal.link
                        fontPixelSize: 0.875 * Ui.rem
                    }
                }
            }
            // The chapters strip exists only while the expanded description shows it.
            Loader {
                width: parent.width
                active: details.page !== null && details.page.descriptionExpanded && details.page.chapters.count > 0
                        && AppSettings.hide_chapters !== true
                sourceComponent: chaptersStrip
            }
            Component {
                id: chaptersStrip
                Column {
                    objectName: "w-chapters"
                    spacing: 0.5 * Ui.rem
                    topPadding: 0.75 * Ui.rem
                    Item {
                        width: parent.width
                        height: chapAll.height
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: I18n.tr("Chapters")
                            textFormat: Text.PlainText
                            color: Pal.text
                            font.pixelSize: Ui.rem
                            font.weight: Font.DemiBold
                        }
                        Rectangle {
                            id: chapAll
                            objectName: "chap-all"
                            anchors.right: parent.right
                            width: chapAllText.implicitWidth + 1.5 * Ui.rem
                            height: chapAllText.implicitHeight + 0.5 * Ui.rem
                            radius: height / 2
                            color: chapAllHover.hovered ? Pal.hover : "transparent"
                            Text {
                                id: chapAllText
                                anchors.centerIn: parent
                                text: I18n.tr("View all")
                                textFormat: Text.PlainText
                                color: Pal.link
                                font.pixelSize: 0.875 * Ui.rem
                                font.weight: Font.Medium
                            }
                            HoverHandler { id: chapAllHover; cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: details.page.openChaptersPanel() }
                        }
                    }
                    Row {
                        width: parent.width
                        spacing: 0.5 * Ui.rem
                        clip: true
                        Repeater {
                            model: details.page ? details.page.chapters : null
                            delegate: WatchChapterChip {
                                required property var rowData
                                chapter: rowData
                                onPicked: details.page.seekAndShow(rowData.start)
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "desc-toggle"
                text: details.page && details.page.descriptionExpanded ? I18n.tr("Show less") : I18n.tr("...more")
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: 0.875 * Ui.rem
                font.weight: Font.DemiBold
                // Takes the click before the box does, so "Show less" does not expand again.
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: details.page.toggleDescription()
                }
                KeyFocus { onActivated: details.page.toggleDescription() }
            }
        }
    }
}
