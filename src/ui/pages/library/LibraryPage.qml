import QtQuick
import Kelvarin

// The library overview: the newest watched videos ("View all" opens the history), the signed-in
// account's playlists, the playlists kept on this computer with the "New playlist" tile, and the
// saved YouTube playlists; each section only when it has something to show ("On this computer"
// always).
Item {
    id: root
    objectName: "page-library"
    property QtObject page: null

    readonly property real pad: 1.5 * Ui.rem
    readonly property real contentWidth: Math.max(0, width - 2 * pad)

    function layout() { if (page) page.setLayout(contentWidth, Ui.rem) }
    onWidthChanged: layout()
    onPageChanged: layout()
    Component.onCompleted: layout()
    Connections {
        target: Ui
        function onRemChanged() { root.layout() }
    }

    PageScroll {
        pageKey: "lib-scroll"
        anchors.fill: parent

        Column {
            x: root.pad
            width: root.contentWidth
            topPadding: root.pad
            bottomPadding: 6 * Ui.rem
            spacing: 2.5 * Ui.rem

            Column {
                objectName: "lib-history"
                visible: root.page !== null && root.page.shelf.count > 0
                width: parent.width
                spacing: Ui.rem
                Item {
                    width: parent.width
                    height: Math.max(historyTitle.implicitHeight, viewAll.height)
                    SectionTitle {
                        id: historyTitle
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.tr("History")
                    }
                    PillButton {
                        id: viewAll
                        objectName: "lib-hist"
                        anchors.right: parent.right
                        label: "View all"
                        onClicked: root.page.viewAll()
                    }
                }
                Item {
                    width: parent.width
                    height: shelf.height
                    clip: true
                    Row {
                        id: shelf
                        spacing: Ui.rem
                        Repeater {
                            model: root.page ? root.page.shelf : null
                            delegate: VideoCard {
                                item: model.item
                                cardWidth: root.page.shelfCardWidth
                                showChannel: true
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "lib-account"
                visible: root.page !== null && root.page.accountState >= 0
                width: parent.width
                spacing: Ui.rem
                SectionTitle { text: I18n.tr("Your YouTube playlists") }
                Spinner {
                    visible: root.page !== null && root.page.accountState === 0
                    running: visible
                }
                Text {
                    objectName: "lib-account-text"
                    visible: text.length > 0
                    width: parent.width
                    text: root.page ? root.page.accountText : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Pal.text_secondary
                    font.pixelSize: 0.875 * Ui.rem
                }
                LibraryPlaylistGrid {
                    width: parent.width
                    list: root.page ? root.page.accountPlaylists : null
                    cardWidth: root.page ? root.page.playlistCardWidth : 260
                }
            }

            Column {
                objectName: "lib-local"
                width: parent.width
                spacing: Ui.rem
                SectionTitle { text: I18n.tr("On this computer") }
                Flow {
                    width: parent.width
                    spacing: Ui.rem
                    Repeater {
                        model: root.page ? root.page.localPlaylists : []
                        delegate: LocalPlaylistCard {
                            required property var modelData
                            playlist: modelData
                            cardWidth: root.page.playlistCardWidth
                            onClicked: root.page.openLocal(modelData.id)
                        }
                    }
                    NewPlaylistTile {
                        width: root.page ? root.page.playlistCardWidth : 260
                        height: width * 0.5625
                        onClicked: root.page.newPlaylist()
                    }
                }
            }

            Column {
                objectName: "lib-saved"
                visible: root.page !== null && root.page.savedPlaylists.count > 0
                width: parent.width
                spacing: Ui.rem
                SectionTitle { text: I18n.tr("Saved playlists") }
                LibraryPlaylistGrid {
                    width: parent.width
                    list: root.page ? root.page.savedPlaylists : null
                    cardWidth: root.page ? root.page.playlistCardWidth : 260
                }
            }
        }
    }
}
