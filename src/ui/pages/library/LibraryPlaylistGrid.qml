import QtQuick
import Kelvarin

// A wrapping grid of YouTube playlist cards over a CardList (the account's, the saved ones).
Flow {
    id: root
    property CardList list
    property real cardWidth: 260
    spacing: Ui.rem
    Repeater {
        model: root.list
        delegate: PlaylistGridCard {
            item: model.item
            cardWidth: root.cardWidth
        }
    }
}
