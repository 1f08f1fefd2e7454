import QtQuick
import Kelvarin

// The toasts in the lower left corner, oldest at the top: a message, then its buttons in
// "toast-{id}" (the action) and "toast-{id}-{k}" (the further ones). Each toast fades in and
// slides 24 px into place once, when it first shows.
Column {
    spacing: 0.5 * Ui.rem

    Repeater {
        model: Toasts

        delegate: Item {
            id: toast
            required property var toastId
            required property string message
            required property var actions

            width: box.width
            height: box.height
            opacity: 0
            transform: Translate { id: slide; x: -24 }

            ParallelAnimation {
                running: true
                NumberAnimation { target: toast; property: "opacity"; from: 0; to: 1; duration: 240; easing.type: Easing.OutQuint }
                NumberAnimation { target: slide; property: "x"; from: -24; to: 0; duration: 240; easing.type: Easing.OutQuint }
            }

            BoxShadow {
                preset: BoxShadow.Small
                radius: box.radius
                anchors.fill: box
                anchors.margins: -extent
            }

            Rectangle {
                id: box
                color: "#323232"
                radius: 0.5 * Ui.rem
                width: row.implicitWidth + 2 * Ui.rem
                height: row.implicitHeight + 1.5 * Ui.rem

                Row {
                    id: row
                    x: Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.rem

                    Text {
                        text: toast.message
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 0.875 * Ui.rem
                    }

                    Repeater {
                        model: toast.actions
                        delegate: Text {
                            required property string modelData
                            required property int index
                            objectName: index === 0 ? "toast-" + toast.toastId : "toast-" + toast.toastId + "-" + (index - 1)
                            text: modelData
                            textFormat: Text.PlainText
                            color: "#3EA6FF"
                            font.pixelSize: 0.875 * Ui.rem
                            font.weight: Font.DemiBold

                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: Toasts.click(toast.toastId, parent.index)
                            }
                        }
                    }
                }
            }
        }
    }
}
