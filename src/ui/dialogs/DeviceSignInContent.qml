import QtQuick
import Kelvarin

// The device sign-in: a spinner while the code is requested; then where to go ("si-url", the
// address without its scheme and "www.") and the code to enter ("si-code", a click copies it),
// with "Cancel" and "Copy code & open"; after a failure its text with "Cancel" and "Try again".
Column {
    id: device
    readonly property string phase: Dialogs.device.state
    spacing: Ui.rem

    DialogHeader { icon: "circle-user"; title: "Sign in to YouTube" }

    // Only the current state's elements exist.
    Loader {
        width: parent.width
        sourceComponent: device.phase === "codeShown" ? codeShown : device.phase === "failed" ? failed : gettingCode
    }

    Component {
        id: gettingCode
        Row {
            spacing: 0.75 * Ui.rem
            topPadding: Ui.rem
            bottomPadding: Ui.rem
            Spinner {
                width: 2 * Ui.rem
                height: 2 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: I18n.tr("Getting a code…")
                textFormat: Text.PlainText
                color: Pal.text_secondary
                font.pixelSize: 0.875 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Component {
        id: codeShown
        Column {
            spacing: Ui.rem
            Column {
                width: parent.width
                spacing: 0.25 * Ui.rem
                Row {
                    spacing: 0.25 * Ui.rem
                    Text {
                        text: I18n.tr("1. On any device, go to")
                        textFormat: Text.PlainText
                        color: Pal.text_secondary
                        font.pixelSize: 0.875 * Ui.rem
                    }
                    LinkText {
                        objectName: "si-url"
                        text: Dialogs.device.address
                        font.pixelSize: 0.875 * Ui.rem
                        onClicked: Dialogs.device.openAddress()
                    }
                }
                Text {
                    text: I18n.tr("2. Enter this code and pick your account")
                    textFormat: Text.PlainText
                    color: Pal.text_secondary
                    font.pixelSize: 0.875 * Ui.rem
                }
            }

            Rectangle {
                objectName: "si-code"
                width: parent.width
                height: code.implicitHeight + 2 * Ui.rem
                radius: 0.5 * Ui.rem
                border.width: 1
                border.color: Pal.border
                color: codeArea.containsMouse ? Pal.hover : Pal.bg
                Text {
                    id: code
                    anchors.centerIn: parent
                    text: Dialogs.device.code
                    textFormat: Text.PlainText
                    color: Pal.text
                    font.pixelSize: 1.5 * Ui.rem
                    font.weight: Font.Bold
                }
                MouseArea {
                    id: codeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Dialogs.device.copyCode()
                }
                KeyFocus { onActivated: Dialogs.device.copyCode() }
            }

            Item {
                width: parent.width
                height: codeButtons.height
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.tr("Waiting for approval…")
                    textFormat: Text.PlainText
                    color: Pal.text_muted
                    font.pixelSize: 0.75 * Ui.rem
                }
                Row {
                    id: codeButtons
                    anchors.right: parent.right
                    spacing: 0.5 * Ui.rem
                    PillButton {
                        objectName: "si-cancel"
                        label: "Cancel"
                        onClicked: Dialogs.close()
                    }
                    PillButton {
                        objectName: "si-open"
                        icon: "external-link"
                        label: "Copy code & open"
                        color: Pal.link
                        textColor: "white"
                        onClicked: Dialogs.device.copyCodeAndOpen()
                    }
                }
            }
        }
    }

    Component {
        id: failed
        Column {
            spacing: Ui.rem
            Text {
                width: parent.width
                text: Dialogs.device.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Pal.text_secondary
                font.pixelSize: 0.875 * Ui.rem
            }
            Row {
                anchors.right: parent.right
                spacing: 0.5 * Ui.rem
                PillButton {
                    objectName: "si-cancel"
                    label: "Cancel"
                    onClicked: Dialogs.close()
                }
                PillButton {
                    objectName: "si-retry"
                    icon: "refresh-cw"
                    label: "Try again"
                    onClicked: Dialogs.device.retry()
                }
            }
        }
    }
}
