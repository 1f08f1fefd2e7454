import QtQuick
import Kelvarin

// The Channel page's header: the banner (when the channel has one), then the 160 px avatar beside
// the name, the handle • subscribers • videos line, the about text (two lines and "Show more" when
// it is long, the whole text with its links after the click) and the actions: subscribe, the
// remembered speed when there is one, and the menu button.
Column {
    id: root
    property QtObject page: null
    spacing: Ui.rem

    Rectangle {
        objectName: "ch-banner"
        visible: root.page !== null && root.page.banner.length > 0
        width: parent.width
        height: root.page ? root.page.bannerHeight : 0
        radius: Ui.rem
        color: Pal.surface
        clip: true
        DataImage {
            anchors.fill: parent
            source: root.page ? root.page.banner : ""
            fit: DataImage.Cover
            radius: Ui.rem
        }
    }

    Row {
        width: parent.width
        spacing: 1.5 * Ui.rem
        topPadding: 0.5 * Ui.rem
        bottomPadding: 0.5 * Ui.rem

        Avatar {
            objectName: "ch-avatar"
            anchors.verticalCenter: parent.verticalCenter
            size: 160
            url: root.page ? root.page.avatar : ""
            name: root.page ? root.page.name : ""
        }
        Column {
            id: info
            width: parent.width - 160 - parent.spacing
            spacing: 0.5 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter

            Text {
                objectName: "ch-name"
                width: parent.width
                text: root.page ? root.page.name : ""
                textFormat: Text.PlainText
                color: Pal.text
                font.pixelSize: 1.875 * Ui.rem
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "ch-meta"
                width: parent.width
                text: root.page ? root.page.metaLine : ""
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.875 * Ui.rem
                elide: Text.ElideRight
            }
            Column {
                id: about
                visible: root.page !== null && root.page.hasAbout
                width: Math.min(700, parent.width)
                spacing: 0.25 * Ui.rem
                readonly property bool whole: root.page !== null &&
                                              (root.page.aboutPreview.length === 0 || root.page.aboutExpanded)

                Text {
                    objectName: "ch-about-preview"
                    visible: !about.whole
                    width: parent.width
                    text: root.page ? root.page.aboutPreview : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Pal.text_secondary
                    font.pixelSize: 0.875 * Ui.rem
                }
                // The whole text in pieces, each laid out on its own.
                Column {
                    width: parent.width
                    visible: about.visible && about.whole
                    Repeater {
                        model: about.visible && about.whole ? TextPreview.pieces(root.page.aboutText) : []
                        RichTextView {
                            required property string modelData
                            required property int index
                            objectName: index === 0 ? "ch-about" : "ch-about-" + index
                            width: about.width
                            text: modelData
                            color: Pal.text_secondary
                            linkColor: Pal.link
                            fontPixelSize: 0.875 * Ui.rem
                        }
                    }
                }
                Text {
                    objectName: "ch-about-more"
                    visible: root.page !== null && root.page.aboutPreview.length > 0
                    text: root.page && root.page.aboutExpanded ? I18n.tr("Show less") : I18n.tr("Show more")
                    textFormat: Text.PlainText
                    color: Pal.text
                    font.pixelSize: 0.875 * Ui.rem
                    font.weight: Font.DemiBold
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.page.toggleAbout()
                    }
                }
            }
            Row {
                spacing: 0.5 * Ui.rem
                topPadding: 0.5 * Ui.rem

                SubscribeButton {
                    objectName: "ch-sub"
                    subscribed: root.page !== null && root.page.follow.subscribed
                    onClicked: root.page.follow.toggleSubscription()
                }
                PillButton {
                    objectName: "ch-speed"
                    visible: root.page !== null && root.page.speedLabel.length > 0
                    icon: "gauge"
                    // The label is already translated: a text without a catalog entry shows as it is.
                    label: root.page ? root.page.speedLabel : ""
                }
                PillButton {
                    id: more
                    objectName: "ch-more"
                    icon: "ellipsis"
                    implicitWidth: 2.25 * Ui.rem
                    onClicked: mouse => {
                        const at = more.mapToItem(null, mouse.x, mouse.y)
                        root.page.openMenu(at.x, at.y)
                    }
                }
            }
        }
    }
}
