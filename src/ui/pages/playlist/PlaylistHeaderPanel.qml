import QtQuick
import Kelvarin

// The playlist page's header panel: the cover (the first video's thumbnail), the title, the owner
// ("pl-owner", a YouTube playlist's opens its channel), the count and duration line, the icon
// buttons and "Remove watched", "Play all" and "Shuffle", and a YouTube playlist's description.
Rectangle {
    id: root
    property QtObject page: null

    height: column.implicitHeight + 3 * Ui.rem
    radius: Ui.rem
    gradient: Gradient {
        GradientStop { position: 0; color: Pal.hover }
        GradientStop { position: 1; color: Pal.bg }
    }

    Column {
        id: column
        x: 1.5 * Ui.rem
        y: 1.5 * Ui.rem
        width: parent.width - 3 * Ui.rem
        spacing: Ui.rem

        Rectangle {
            objectName: "pl-cover"
            width: parent.width
            height: 176
            radius: 0.75 * Ui.rem
            color: Pal.surface
            DataImage {
                anchors.fill: parent
                visible: source.length > 0
                source: root.page ? root.page.cover : ""
                fit: DataImage.Cover
                radius: parent.radius
            }
        }
        Text {
            objectName: "pl-title"
            width: parent.width
            text: root.page ? root.page.title : ""
            textFormat: Text.PlainText
            color: Pal.text
            font.pixelSize: 1.5 * Ui.rem
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "pl-owner"
            visible: text.length > 0
            width: parent.width
            text: root.page ? root.page.owner : ""
            textFormat: Text.PlainText
            color: Pal.text
            font.pixelSize: 0.875 * Ui.rem
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            MouseArea {
                anchors.fill: parent
                onClicked: root.page.openOwner()
            }
        }
        Text {
            objectName: "pl-count"
            width: parent.width
            text: root.page ? root.page.countLine : ""
            textFormat: Text.PlainText
            color: Pal.text_secondary
            font.pixelSize: 0.75 * Ui.rem
        }
        Flow {
            width: parent.width
            spacing: 0.5 * Ui.rem
            IconButton {
                objectName: "pl-dl"
                icon: "download"
                color: hovered ? Pal.hover : Pal.chip_bg
                onClicked: root.page.downloadAll()
            }
            IconButton {
                objectName: "pl-share"
                icon: "share-2"
                color: hovered ? Pal.hover : Pal.chip_bg
                onClicked: root.page.share()
            }
            IconButton {
                objectName: "pl-save"
                visible: root.page !== null && root.page.showSave
                icon: root.page && root.page.saved ? "bookmark-check" : "bookmark-plus"
                color: hovered ? Pal.hover : Pal.chip_bg
                onClicked: root.page.toggleSaved()
            }
            IconButton {
                objectName: "pl-rename"
                visible: root.page !== null && root.page.showEdit
                icon: "pencil"
                color: hovered ? Pal.hover : Pal.chip_bg
                onClicked: root.page.rename()
            }
            IconButton {
                objectName: "pl-del"
                visible: root.page !== null && root.page.showEdit
                icon: "trash-2"
                color: hovered ? Pal.hover : Pal.chip_bg
                onClicked: root.page.deletePlaylist()
            }
            PillButton {
                objectName: "pl-rm-watched"
                visible: root.page !== null && root.page.showRemoveWatched
                height: 2.5 * Ui.rem
                icon: "list-x"
                label: "Remove watched"
                onClicked: root.page.removeWatched()
            }
        }
        Row {
            width: parent.width
            spacing: 0.5 * Ui.rem
            PillButton {
                objectName: "pl-play"
                width: (parent.width - parent.spacing) / 2
                icon: "play"
                label: "Play all"
                color: hovered ? Qt.darker(Pal.chip_active_bg, 1.1) : Pal.chip_active_bg
                textColor: Pal.chip_active_text
                onClicked: root.page.playAll(false)
            }
            PillButton {
                objectName: "pl-shuffle"
                width: (parent.width - parent.spacing) / 2
                icon: "shuffle"
                label: "Shuffle"
                onClicked: root.page.playAll(true)
            }
        }
        Text {
            objectName: "pl-description"
            visible: text.length > 0
            width: parent.width
            text: root.page ? root.page.description : ""
            textFormat: Text.PlainText
            color: Pal.text_secondary
            font.pixelSize: 0.75 * Ui.rem
            wrapMode: Text.Wrap
        }
    }
}
