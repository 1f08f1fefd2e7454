import QtQuick
import Kelvarin

// The error panel (with retry and open-on-YouTube outside the mini player), else the loading
// spinner, and the SponsorBlock prompt outside the mini player.
Item {
    id: root
    property PlayerViewModel model
    readonly property bool hasError: model && model.errorMessage.length > 0
    readonly property var prompt: model ? model.panels.prompt : ({})

    Item {
        id: spinner
        objectName: "player-spinner"
        anchors.fill: parent
        visible: !root.hasError && root.model && root.model.loadingShown
        Icon {
            anchors.centerIn: parent
            name: "loader-circle"
            width: 3 * Ui.rem
            height: 3 * Ui.rem
            color: "white"
            RotationAnimation on rotation {
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
                running: spinner.visible
            }
        }
    }

    Rectangle {
        objectName: "player-error"
        anchors.fill: parent
        visible: root.hasError
        color: Qt.rgba(0, 0, 0, 0.85)
        // The panel takes the clicks meant for the video under it.
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            width: Math.min(560, parent.width - 3 * Ui.rem)
            spacing: 0.75 * Ui.rem
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "circle-alert"
                width: 2.5 * Ui.rem
                height: 2.5 * Ui.rem
                color: "white"
            }
            Text {
                objectName: "player-error-text"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.model ? root.model.errorMessage : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 0.875 * Ui.rem
            }
            // The buttons side by side under the message, centred with it; one above the other
            // when the panel is too narrow for both.
            Grid {
                objectName: "player-error-buttons"
                visible: root.model && !root.model.mini
                anchors.horizontalCenter: parent.horizontalCenter
                columns: !openYouTube.visible
                         || retry.width + spacing + openYouTube.width <= parent.width ? 2 : 1
                horizontalItemAlignment: Grid.AlignHCenter
                spacing: 0.5 * Ui.rem
                PanelButton { id: retry; objectName: "retry"; label: I18n.tr("Retry"); light: true }
                PanelButton {
                    id: openYouTube
                    objectName: "playback-open-youtube"
                    label: I18n.tr("Open on YouTube")
                    visible: root.model && root.model.hasCurrent
                }
            }
        }
    }

    Rectangle {
        objectName: root.prompt.skip ? "sb-skip" : "sb-hl"
        visible: root.model && !root.model.mini && !!root.prompt.shown
        anchors.right: parent.right
        anchors.rightMargin: Ui.rem
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 84
        width: promptRow.implicitWidth + 2 * Ui.rem
        height: promptRow.implicitHeight + Ui.rem
        radius: 0.375 * Ui.rem
        color: Qt.rgba(0, 0, 0, 0.75)
        border.width: root.prompt.skip ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.3)
        Row {
            id: promptRow
            anchors.centerIn: parent
            spacing: 0.5 * Ui.rem
            Rectangle {
                visible: !!root.prompt.skip
                width: 0.5 * Ui.rem
                height: width
                radius: width / 2
                color: root.prompt.color || "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                visible: !root.prompt.skip
                name: "sparkles"
                width: Ui.rem
                height: Ui.rem
                color: Qt.rgba(1, 22 / 255, 132 / 255, 1)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.prompt.label || ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 0.875 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                visible: !!root.prompt.skip
                name: "skip-forward"
                width: Ui.rem
                height: Ui.rem
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.model.panels.buttonClicked(root.prompt.skip ? "sb-skip" : "sb-hl")
        }
    }

    component PanelButton: Rectangle {
        id: button
        property string label
        property bool light: false
        width: buttonText.implicitWidth + 2 * Ui.rem
        height: buttonText.implicitHeight + Ui.rem
        radius: height / 2
        color: light ? "white" : Qt.rgba(1, 1, 1, 0.15)
        Text {
            id: buttonText
            anchors.centerIn: parent
            text: button.label
            color: button.light ? "black" : "white"
            font.pixelSize: 0.875 * Ui.rem
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.model.buttonClicked(button.objectName)
        }
    }
}
