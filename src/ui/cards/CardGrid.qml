import QtQuick
import QtQuick.Controls
import Kelvarin

// A page's wrapping grid of cards over a CardList: as many columns as the width holds for cards of
// at least minCardWidth (or the grid_columns setting), one rem between cards and the card density's
// space between rows. It is a list of rows, so only the rows on screen exist, and it scrolls as a
// page does (wheel, scrollbar and the page keys under `pageKey`). A header and a footer scroll with
// it (the page's title and chips, a spinner while more load); `atEnd` tells the page to load more.
// Each entry gets the card of its kind, as ItemCard gives it (the grid keeps one set of the card
// components for all its entries).
//
//   CardGrid { anchors.fill: parent; list: page.items; minCardWidth: 260; pageKey: "home-scroll"
//              header: Chips { … }; onAtEndChanged: if (atEnd) page.loadMore() }
//
// `columnWidth` narrows the cards' column, centred in the grid (a header and footer place themselves
// at `columnX`), while the grid itself, its wheel area and its scrollbar keep the whole width.
Item {
    id: root
    property CardList list
    property real minCardWidth: 260
    property bool showChannel: true
    property string pageKey
    property alias header: view.header
    property alias footer: view.footer
    property real columnWidth: width
    // Where the column starts: a header or footer of a narrowed grid sets its x to this.
    readonly property real columnX: Math.max(0, (width - columnWidth) / 2)
    readonly property alias view: view
    readonly property var layout: Cards.gridLayout(columnWidth, minCardWidth, Ui.rem, AppSettings.grid_columns || 0)
    readonly property int columns: layout.columns
    readonly property real cardWidth: layout.cardWidth
    readonly property real rowSpacing: Cards.densitySpacing(AppSettings.density || "")
    // Near the end (the kit's rule, ListEnd).
    readonly property bool atEnd: listEnd.near
    ListEnd { id: listEnd; target: view }

    objectName: pageKey
    clip: true

    // The kinds of a cardItem: 0 video, 1 channel, 2 playlist. A loaded card reads its entry from
    // the Loader that holds it (its parent).
    function cardFor(entry) {
        if (!entry) return null
        if (entry.kind === 1) return channelCard
        if (entry.kind === 2) return playlistCard
        return entry.isShort ? shortCard : videoCard
    }
    Component {
        id: videoCard
        VideoCard {
            item: parent ? parent.entry : undefined
            cardWidth: root.layout.cardWidth
            showChannel: root.showChannel
        }
    }
    Component {
        id: shortCard
        ShortCard {
            item: parent ? parent.entry : undefined
            cardWidth: Math.min(root.layout.cardWidth, 240)
        }
    }
    Component {
        id: playlistCard
        PlaylistGridCard {
            item: parent ? parent.entry : undefined
            cardWidth: root.layout.cardWidth
        }
    }
    Component {
        id: channelCard
        ChannelGridCard {
            item: parent ? parent.entry : undefined
            cardWidth: root.layout.cardWidth
        }
    }

    ListView {
        id: view
        objectName: "card-grid"
        anchors.fill: parent
        boundsBehavior: Flickable.StopAtBounds
        interactive: false  // the wheel, the keys and the scrollbar move it
        spacing: root.rowSpacing
        model: GridRows {
            list: root.list
            columns: root.columns
        }
        delegate: Row {
            id: row
            required property var items
            required property int first
            x: root.columnX
            spacing: Ui.rem
            Repeater {
                model: row.items
                delegate: Loader {
                    required property var modelData
                    readonly property var entry: modelData
                    sourceComponent: root.cardFor(modelData)
                }
            }
        }
        ScrollBar.vertical: ScrollBar {
            objectName: "page-scrollbar"
            policy: AppSettings.always_scrollbars === true ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
    }
    PageScroller {
        target: view
        pageKey: root.pageKey
    }
}
