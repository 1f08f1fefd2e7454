import QtQuick
import Kelvarin

// One entry of a grid by its kind: a video's VideoCard, a short's ShortCard (at most 240 px wide),
// a playlist's PlaylistGridCard, a channel's ChannelGridCard. CardGrid places these; a page with a
// grid of its own can too:
//
//   ItemCard { item: model.item; cardWidth: 300; showChannel: true }
Loader {
    id: root
    property var item
    property real cardWidth: 320
    property bool showChannel: true
    readonly property int kind: item ? item.kind : -1

    sourceComponent: {
        if (!item) return null
        if (kind === 1) return channelCard  // the kinds of a cardItem: 0 video, 1 channel, 2 playlist
        if (kind === 2) return playlistCard
        return item.isShort ? shortCard : videoCard
    }

    Component {
        id: videoCard
        VideoCard {
            item: root.item
            cardWidth: root.cardWidth
            showChannel: root.showChannel
        }
    }
    Component {
        id: shortCard
        ShortCard {
            item: root.item
            cardWidth: Math.min(root.cardWidth, 240)
        }
    }
    Component {
        id: playlistCard
        PlaylistGridCard {
            item: root.item
            cardWidth: root.cardWidth
        }
    }
    Component {
        id: channelCard
        ChannelGridCard {
            item: root.item
            cardWidth: root.cardWidth
        }
    }
}
