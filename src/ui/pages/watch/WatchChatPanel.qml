import QtQuick
import QtQuick.Controls
import Kelvarin

// The live chat of a live stream: Top or All, the newest messages following the end unless the
// user scrolled back, and the input that sends with the signed-in account.
WatchSidePanel {
    id: chat
    objectName: "chat-panel"
    property QtObject page: null
    readonly property bool shown: page !== null && page.chat.available
    visible: shown
    height: shown ? implicitHeight : 0
    headerColor: "transparent"

    function roleColour(role) {
        return role === 1 ? "#2BA640" : role === 2 ? "#5E84F1" : role === 3 ? "#FFD600" : Pal.text_secondary
    }

    // A batch that arrived with the list at (or near) its end: the list follows it to the end, also
    // while the rows it brought are being laid out, until the user scrolls.
    Connections {
        target: chat.page ? chat.page.chat : null
        function onChanged() {
            if (chat.page.chat.scrollRequests === list.followed) return
            list.followed = chat.page.chat.scrollRequests
            list.following = true
            list.toEnd()
        }
    }

    header: Item {
        width: parent.width
        height: headerRow.implicitHeight + Ui.rem + 1
        Row {
            id: headerRow
            x: 0.75 * Ui.rem
            y: 0.5 * Ui.rem
            width: parent.width - 1.5 * Ui.rem
            spacing: 0.5 * Ui.rem
            Text {
                width: parent.width - chatTop.width - chatAll.width - chatHide.width - 1.5 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.tr("Live chat")
                textFormat: Text.PlainText
                color: Pal.text
                font.weight: Font.DemiBold
                font.pixelSize: Ui.rem
            }
            Chip { id: chatTop; objectName: "chat-top"; label: I18n.tr("Top"); selected: chat.page && chat.page.chat.top; onClicked: chat.page.chat.selectView(true) }
            Chip { id: chatAll; objectName: "chat-all"; label: I18n.tr("All"); selected: chat.page && !chat.page.chat.top; onClicked: chat.page.chat.selectView(false) }
            IconButton {
                id: chatHide
                objectName: "chat-hide"
                icon: chat.page && chat.page.chat.hidden ? "chevron-down" : "chevron-up"
                onClicked: chat.page.chat.toggleHidden()
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Pal.border }
    }

    Item {
        objectName: "chat-wrap"
        readonly property bool shown: chat.page !== null && !chat.page.chat.hidden
        visible: shown
        width: parent.width
        height: shown ? 440 : 0
        ListView {
            id: list
            property int followed: 0
            property bool following: false
            function toEnd() {
                positionViewAtEnd()  // lays out the rows at the end first
                contentY = Math.max(originY - topMargin, originY + contentHeight - height + bottomMargin)
            }
            onContentHeightChanged: if (following) toEnd()
            onHeightChanged: if (following) toEnd()
            objectName: "chat-list"
            anchors.fill: parent
            anchors.leftMargin: 0.75 * Ui.rem
            anchors.rightMargin: 0.75 * Ui.rem
            topMargin: 0.5 * Ui.rem
            bottomMargin: 0.5 * Ui.rem
            spacing: 0.25 * Ui.rem
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: chat.shown ? chat.page.chat.list : null
            onMovementStarted: following = false  // the user scrolls back
            onContentYChanged: if (chat.page) chat.page.chat.setScroll(Math.max(0, contentHeight - height), contentY - originY + topMargin)
            delegate: Rectangle {
                id: chatMessage
                required property string author
                required property string photo
                required property string message
                required property string paidAmount
                required property bool verified
                required property int role
                readonly property bool paid: paidAmount.length > 0
                width: ListView.view.width
                height: messageRow.implicitHeight + (paid ? Ui.rem : 0.5 * Ui.rem)
                radius: paid ? 0.5 * Ui.rem : 0
                color: paid ? Pal.hover : "transparent"
                Row {
                    id: messageRow
                    x: chatMessage.paid ? 0.5 * Ui.rem : 0
                    y: chatMessage.paid ? 0.5 * Ui.rem : 0.25 * Ui.rem
                    width: parent.width - 2 * x
                    spacing: 0.5 * Ui.rem
                    Avatar { url: chatMessage.photo; name: chatMessage.author; size: 24 }
                    Column {
                        width: parent.width - 24 - 0.5 * Ui.rem
                        Flow {
                            width: parent.width
                            spacing: 0.25 * Ui.rem
                            Text { text: chatMessage.author; textFormat: Text.PlainText; color: chat.roleColour(chatMessage.role); font.weight: Font.Medium; font.pixelSize: 0.875 * Ui.rem }
                            Icon { visible: chatMessage.role === 2; name: "wrench"; width: 0.75 * Ui.rem; height: 0.75 * Ui.rem; color: chat.roleColour(2) }
                            Icon { visible: chatMessage.verified; name: "circle-check"; width: 0.75 * Ui.rem; height: 0.75 * Ui.rem; color: Pal.text_secondary }
                            Rectangle {
                                visible: chatMessage.paid
                                width: paidText.implicitWidth + 0.75 * Ui.rem
                                height: paidText.implicitHeight
                                radius: 0.375 * Ui.rem
                                color: Qt.hsla(230 / 255, 33 / 255, 23 / 255, 1)
                                Text { id: paidText; anchors.centerIn: parent; text: chatMessage.paidAmount; textFormat: Text.PlainText; color: "white"; font.pixelSize: 0.75 * Ui.rem; font.weight: Font.Bold }
                            }
                        }
                        Text { width: parent.width; text: chatMessage.message; textFormat: Text.PlainText; wrapMode: Text.Wrap; color: Pal.text; font.pixelSize: 0.875 * Ui.rem }
                    }
                }
            }
            footer: Item {
                width: ListView.view ? ListView.view.width : 0
                height: status.visible ? status.implicitHeight + Ui.rem : 0
                Text {
                    id: status
                    objectName: "chat-status"
                    y: 0.5 * Ui.rem
                    visible: chat.page !== null && chat.page.chat.notice.length > 0 && chat.page.chat.list.count > 0
                    text: chat.page ? chat.page.chat.notice : ""
                    textFormat: Text.PlainText
                    color: Pal.text_muted
                    font.pixelSize: 0.75 * Ui.rem
                }
            }
        }
        // Turns the list leaves over (at its ends) stop here instead of reaching the page.
        WheelHandler { onWheel: event => event.accepted = true }
        Text {
            objectName: "chat-empty"
            visible: list.count === 0
            anchors.horizontalCenter: parent.horizontalCenter
            y: 1.5 * Ui.rem
            text: chat.page && chat.page.chat.notice.length > 0 ? I18n.tr(chat.page.chat.notice) : I18n.tr("Loading chat…")
            textFormat: Text.PlainText
            color: Pal.text_secondary
            font.pixelSize: 0.875 * Ui.rem
        }
    }

    Item {
        readonly property bool shown: chat.page !== null && !chat.page.chat.hidden
        visible: shown
        width: parent.width
        height: shown ? inputRow.implicitHeight + Ui.rem + 1 : 0
        Rectangle { width: parent.width; height: 1; color: Pal.border }
        Row {
            id: inputRow
            x: 0.75 * Ui.rem
            y: 0.5 * Ui.rem + 1
            width: parent.width - 1.5 * Ui.rem
            spacing: 0.5 * Ui.rem
            readonly property bool signedIn: chat.page && chat.page.chat.signedIn
            TextField {
                id: input
                objectName: "chat-input"
                width: parent.width - (inputRow.signedIn ? send.width + 0.5 * Ui.rem : 0)
                placeholderText: chat.page ? chat.page.chat.placeholder : ""
                // The accent caret and selection of every text field.
                selectionColor: Pal.selection
                cursorDelegate: Caret {}
                enabled: inputRow.signedIn && !(chat.page && chat.page.chat.sending)
                onAccepted: if (chat.page.chat.submitText(text)) text = ""
            }
            IconButton {
                id: send
                objectName: "chat-send"
                visible: inputRow.signedIn
                icon: "send"
                onClicked: if (chat.page.chat.submitText(input.text)) input.text = ""
            }
        }
    }
}
