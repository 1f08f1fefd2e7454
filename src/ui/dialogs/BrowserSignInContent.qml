import QtQuick
import QtQuick.Dialogs
import Kelvarin

// The browser sign-in: while the browser waits for the user, what to do there, a spinner and
// "Cancel"; after a failure its text with "Cancel" and "Try again"; in both, "Use a cookies.txt file
// instead" ("wsi-cookies"), which picks a file while the dialog stays open.
Column {
    id: browser
    readonly property string phase: Dialogs.browser.state
    spacing: Ui.rem

    DialogHeader { icon: "history"; title: "Connect your YouTube history" }

    Loader {
        width: parent.width
        sourceComponent: browser.phase === "failed" ? failed : waiting
    }

    FileDialog {
        id: picker
        // Over the window this is shown in (made before it has one).
        parentWindow: browser.Window.window
        fileMode: FileDialog.OpenFile
        acceptLabel: "Use cookies"
        onAccepted: Dialogs.browser.useCookiesFile(selectedFile)
        onRejected: Dialogs.browser.useCookiesFile("")
    }

    Component {
        id: cookiesLink
        LinkText {
            objectName: "wsi-cookies"
            text: I18n.tr("Use a cookies.txt file instead")
            font.pixelSize: 0.75 * Ui.rem
            onClicked: picker.open()
        }
    }
    Component {
        id: cancelButton
        PillButton {
            objectName: "wsi-cancel"
            label: "Cancel"
            onClicked: Dialogs.browser.cancel()
        }
    }

    Component {
        id: waiting
        Column {
            spacing: Ui.rem
            Column {
                width: parent.width
                spacing: 0.5 * Ui.rem
                Text {
                    width: parent.width
                    text: I18n.trFmt("Sign in to YouTube in the {0} window that opened. It closes by itself when you're done.",
                                     Dialogs.browser.word)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Pal.text_secondary
                    font.pixelSize: 0.875 * Ui.rem
                }
                Text {
                    width: parent.width
                    text: I18n.tr("Videos you watch in Kelvarin then show in your YouTube history, and your phone and TV resume them where you stopped. The window uses its own empty profile, which is deleted afterwards.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Pal.text_muted
                    font.pixelSize: 0.75 * Ui.rem
                }
            }
            Item {
                width: parent.width
                height: cancel.height
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.5 * Ui.rem
                    Spinner {
                        width: 2 * Ui.rem
                        height: 2 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: I18n.tr("Waiting for sign-in…")
                        textFormat: Text.PlainText
                        color: Pal.text_muted
                        font.pixelSize: 0.75 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Loader { id: cancel; anchors.right: parent.right; sourceComponent: cancelButton }
            }
            Loader { sourceComponent: cookiesLink }
        }
    }

    Component {
        id: failed
        Column {
            spacing: Ui.rem
            Text {
                width: parent.width
                text: Dialogs.browser.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Pal.text_secondary
                font.pixelSize: 0.875 * Ui.rem
            }
            Item {
                width: parent.width
                height: buttons.height
                Loader { anchors.verticalCenter: parent.verticalCenter; sourceComponent: cookiesLink }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    spacing: 0.5 * Ui.rem
                    Loader { sourceComponent: cancelButton }
                    PillButton {
                        objectName: "wsi-retry"
                        icon: "refresh-cw"
                        label: "Try again"
                        onClicked: Dialogs.browser.retry()
                    }
                }
            }
        }
    }
}
