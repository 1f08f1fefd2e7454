import QtQuick
import Kelvarin

// Save to playlist: the local playlists ("dlg-pl-<number>", a check box each), the account's
// YouTube playlists when signed in ("dlg-yt-<id>"), and "Create new playlist" ("dlg-new").
Column {
    id: save
    spacing: 0.25 * Ui.rem
    // A row toggled from the keyboard keeps the focus when the rows are made anew.
    property string keyboardRow: ""

    Text {
        width: parent.width
        bottomPadding: 0.5 * Ui.rem
        text: I18n.tr("Save video to…")
        textFormat: Text.PlainText
        color: Pal.text
        font.pixelSize: Ui.rem
        font.weight: Font.DemiBold
    }

    Repeater {
        model: Dialogs.save.localPlaylists
        delegate: DialogRow {
            required property var modelData
            objectName: "dlg-pl-" + modelData.id
            width: save.width
            onClicked: keyboard => {
                save.keyboardRow = keyboard ? objectName : ""
                Dialogs.save.toggleLocal(modelData.id, modelData.name)
            }
            Icon {
                name: modelData.checked ? "square-check" : "square"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: parent.width - 2.25 * Ui.rem - 2 * parent.spacing
                text: modelData.protected ? I18n.tr(modelData.name) : modelData.name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Pal.text
                font.pixelSize: 0.875 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                name: modelData.protected ? "lock" : "globe-lock"
                width: Ui.rem
                height: Ui.rem
                color: Pal.text_muted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onItemAdded: (index, item) => {
            if (item.objectName === save.keyboardRow) {
                save.keyboardRow = ""
                item.takeKeyFocus()
            }
        }
    }

    Text {
        visible: Dialogs.save.accountSection
        topPadding: 0.75 * Ui.rem
        bottomPadding: 0.25 * Ui.rem
        leftPadding: 0.5 * Ui.rem
        rightPadding: 0.5 * Ui.rem
        text: I18n.tr("Your YouTube playlists")
        textFormat: Text.PlainText
        color: Pal.text_secondary
        font.pixelSize: 0.75 * Ui.rem
        font.weight: Font.DemiBold
    }
    Text {
        visible: Dialogs.save.accountSection && Dialogs.save.youtubeLoading
        padding: 0.5 * Ui.rem
        text: I18n.tr("Loading your YouTube playlists…")
        textFormat: Text.PlainText
        color: Pal.text_secondary
        font.pixelSize: 0.875 * Ui.rem
    }
    Repeater {
        model: Dialogs.save.accountSection ? Dialogs.save.youtubePlaylists : []
        delegate: DialogRow {
            required property var modelData
            objectName: "dlg-yt-" + modelData.id
            width: save.width
            onClicked: Dialogs.save.saveToYouTube(modelData.id, modelData.title)
            Icon {
                name: "list-plus"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: parent.width - 2.25 * Ui.rem - 2 * parent.spacing
                text: modelData.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Pal.text
                font.pixelSize: 0.875 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                name: "list-video"
                width: Ui.rem
                height: Ui.rem
                color: Pal.text_muted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Item { width: 1; height: 0.25 * Ui.rem }  // with the spacing, 0.5 rem above the new-playlist row
    DialogRow {
        objectName: "dlg-new"
        width: save.width
        onClicked: Dialogs.save.newPlaylist()
        Icon {
            name: "plus"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: I18n.tr("Create new playlist")
            textFormat: Text.PlainText
            color: Pal.text
            font.pixelSize: 0.875 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
