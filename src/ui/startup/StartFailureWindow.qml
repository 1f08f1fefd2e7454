import QtQuick
import QtQuick.Window
import Kelvarin

// The window that says why the program could not start, before it ends. It is made before the
// kit exists, so it reads no palette or settings: plain colours, its texts given translated.
Window {
    id: win
    objectName: "start-failure"
    title: "Kelvarin"
    flags: Qt.Dialog
    color: "#ffffff"
    width: 480
    height: column.implicitHeight
    minimumWidth: 320
    minimumHeight: column.implicitHeight

    property string heading
    property string message
    property string buttonLabel

    Column {
        id: column
        width: parent.width
        padding: 20
        spacing: 12
        focus: true
        Keys.onReturnPressed: win.close()
        Keys.onEnterPressed: win.close()
        Keys.onEscapePressed: win.close()

        Text {
            objectName: "start-failure-heading"
            width: column.width - 2 * column.padding
            text: win.heading
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#0f0f0f"
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "start-failure-message"
            width: column.width - 2 * column.padding
            text: win.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#3f3f3f"
            font.pixelSize: 13
        }
        Item {
            width: column.width - 2 * column.padding
            height: button.height
            Rectangle {
                id: button
                objectName: "start-failure-ok"
                anchors.right: parent.right
                width: label.implicitWidth + 40
                height: label.implicitHeight + 16
                radius: height / 2
                color: area.containsMouse ? "#d9d9d9" : "#e5e5e5"
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: win.buttonLabel
                    textFormat: Text.PlainText
                    color: "#0f0f0f"
                    font.pixelSize: 14
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: win.close()
                }
            }
        }
    }
}
