import QtQuick
import Kelvarin

// The update dialog: a header in the accent's glow colours with the pulsing logo ("upd-glow"), the
// badge, "Kelvarin <version>" and the detail line; the notes ("upd-notes", links open in the
// browser); then the choices ("upd-skip", "upd-later", "upd-go") or, while the installer
// downloads, the progress with its sweeping shine ("upd-shine"). Any other state: one line.
Item {
    id: upd
    implicitHeight: Dialogs.update.shown ? full.implicitHeight : none.implicitHeight

    Text {
        id: none
        visible: !Dialogs.update.shown
        padding: 1.25 * Ui.rem
        text: I18n.tr("No update available")
        textFormat: Text.PlainText
        color: Pal.text_secondary
        font.pixelSize: 0.875 * Ui.rem
    }

    Column {
        id: full
        visible: Dialogs.update.shown
        width: parent.width

        Item {
            id: header
            width: parent.width
            height: headerColumn.implicitHeight + 3.5 * Ui.rem
            clip: true

            UpdateHeaderArt {
                anchors.fill: parent
                angle: 135
                from: Dialogs.update.glowA
                to: Dialogs.update.glowB
                radius: 20
            }

            Column {
                id: headerColumn
                y: 2 * Ui.rem
                width: parent.width
                spacing: 0.5 * Ui.rem

                Item {
                    width: 84
                    height: 84
                    anchors.horizontalCenter: parent.horizontalCenter
                    Rectangle {
                        id: glow
                        objectName: "upd-glow"
                        property real t: 0
                        readonly property real s: Math.sin(2 * Math.PI * t)
                        anchors.fill: parent
                        radius: width / 2
                        color: "white"
                        opacity: 0.25 + 0.55 * (0.5 * (1 + 0.5 * (s + s * s * s)))
                        NumberAnimation on t {
                            from: 0
                            to: 1
                            duration: 1800
                            loops: Animation.Infinite
                            running: full.visible
                        }
                    }
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 64
                        height: 64
                        path: Dialogs.update.logoPath
                    }
                }

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: badge.implicitWidth + 1.5 * Ui.rem
                    height: badge.implicitHeight + 0.25 * Ui.rem
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.18)
                    Row {
                        id: badge
                        anchors.centerIn: parent
                        spacing: 0.375 * Ui.rem
                        Icon {
                            name: "sparkles"
                            width: 0.875 * Ui.rem
                            height: 0.875 * Ui.rem
                            color: "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: I18n.tr("New version")
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 0.75 * Ui.rem
                            font.weight: Font.DemiBold
                        }
                    }
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Kelvarin " + Dialogs.update.version
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 1.875 * Ui.rem
                    font.weight: Font.Bold
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Dialogs.update.detail
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.85)
                    font.pixelSize: 0.875 * Ui.rem
                }
            }
        }

        Column {
            width: parent.width
            padding: 1.5 * Ui.rem
            spacing: Ui.rem

            Text {
                visible: Dialogs.update.notes.length > 0
                text: I18n.tr("WHAT'S NEW")
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.75 * Ui.rem
                font.weight: Font.DemiBold
            }
            Flickable {
                objectName: "upd-notes"
                visible: Dialogs.update.notes.length > 0
                width: parent.width - 3 * Ui.rem
                height: Dialogs.update.notesScroll ? 230 : notes.implicitHeight
                contentHeight: notes.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Text {
                    id: notes
                    objectName: "upd-notes-md"
                    width: parent.width - 0.5 * Ui.rem
                    text: Dialogs.update.notes
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    color: Pal.text
                    linkColor: Pal.link
                    font.pixelSize: 0.875 * Ui.rem
                    onLinkActivated: link => Dialogs.update.openLink(link)
                }
            }

            Column {
                visible: Dialogs.update.downloading
                width: parent.width - 3 * Ui.rem
                spacing: 0.5 * Ui.rem
                Item {
                    width: parent.width
                    height: label.implicitHeight
                    Text {
                        id: label
                        text: Dialogs.update.progressLabel
                        textFormat: Text.PlainText
                        color: Pal.text
                        font.pixelSize: 0.875 * Ui.rem
                        font.weight: Font.Medium
                    }
                    Text {
                        anchors.right: parent.right
                        text: Dialogs.update.percent
                        textFormat: Text.PlainText
                        color: Pal.text_secondary
                        font.pixelSize: 0.875 * Ui.rem
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 8
                    radius: 4
                    color: Pal.hover
                    clip: true
                    Item {
                        id: fill
                        width: parent.width * Dialogs.update.fill
                        height: parent.height
                        clip: true
                        GradientRect {
                            anchors.fill: parent
                            angle: 90
                            from: Dialogs.update.glowA
                            to: Dialogs.update.glowB
                            radius: 4
                        }
                        GradientRect {
                            id: shine
                            objectName: "upd-shine"
                            property real t: 0
                            x: (1.3 * t - 0.3) * fill.width
                            width: 60
                            height: parent.height
                            angle: 90
                            from: Qt.rgba(1, 1, 1, 0)
                            to: Qt.rgba(1, 1, 1, 0.45)
                            NumberAnimation on t {
                                from: 0
                                to: 1
                                duration: 1200
                                loops: Animation.Infinite
                                running: Dialogs.update.downloading
                            }
                        }
                    }
                }
                Text {
                    text: I18n.tr("Kelvarin restarts by itself when it's done.")
                    textFormat: Text.PlainText
                    color: Pal.text_secondary
                    font.pixelSize: 0.75 * Ui.rem
                }
            }

            Item {
                visible: !Dialogs.update.downloading
                width: parent.width - 3 * Ui.rem
                height: go.height + 0.25 * Ui.rem
                Row {
                    anchors.verticalCenter: go.verticalCenter
                    spacing: Ui.rem
                    Repeater {
                        model: [{ id: "upd-skip", label: "Skip this version" }, { id: "upd-later", label: "Later" }]
                        delegate: Text {
                            required property var modelData
                            objectName: modelData.id
                            text: I18n.tr(modelData.label)
                            textFormat: Text.PlainText
                            color: area.containsMouse ? Pal.text : Pal.text_secondary
                            font.pixelSize: 0.875 * Ui.rem
                            MouseArea {
                                id: area
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: modelData.id === "upd-skip" ? Dialogs.update.skip() : Dialogs.close()
                            }
                            KeyFocus { onActivated: modelData.id === "upd-skip" ? Dialogs.update.skip() : Dialogs.close() }
                        }
                    }
                }
                Item {
                    id: go
                    objectName: "upd-go"
                    y: 0.25 * Ui.rem
                    anchors.right: parent.right
                    width: goRow.implicitWidth + 3 * Ui.rem
                    height: 44
                    opacity: goArea.pressed ? 0.8 : goArea.containsMouse ? 0.92 : 1
                    BoxShadow {
                        preset: BoxShadow.Small
                        radius: height / 2
                        anchors.fill: parent
                        anchors.margins: -extent
                    }
                    GradientRect {
                        anchors.fill: parent
                        angle: 90
                        from: Dialogs.update.glowA
                        to: Dialogs.update.glowB
                        radius: height / 2
                    }
                    Row {
                        id: goRow
                        anchors.centerIn: parent
                        spacing: 0.5 * Ui.rem
                        Icon {
                            name: Dialogs.update.installs ? "download" : "external-link"
                            width: Ui.rem
                            height: Ui.rem
                            color: "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: I18n.tr(Dialogs.update.installs ? "Update now" : "Download")
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 0.875 * Ui.rem
                            font.weight: Font.DemiBold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    MouseArea {
                        id: goArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: Dialogs.update.start()
                    }
                    KeyFocus {
                        radius: height / 2
                        onActivated: Dialogs.update.start()
                    }
                }
            }
        }
    }
}
