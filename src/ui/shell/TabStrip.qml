import QtQuick
import Kelvarin

// The row of tabs under the top bar ("tabs"): one 200 px tab "tab-{id}" per open tab with its icon,
// caption and close button "tab-close-{id}", then "tab-new". Scrolls sideways when they do not fit.
Rectangle {
    id: strip
    objectName: "tabs"

    height: 38
    color: Pal.bg

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Pal.border
    }

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 0.75 * Ui.rem
        anchors.rightMargin: 0.75 * Ui.rem
        contentWidth: row.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            height: strip.height - 1
            spacing: 0.25 * Ui.rem

            Repeater {
                model: Shell.tabs
                delegate: Rectangle {
                    id: tab
                    required property var tabId
                    required property string caption
                    required property string icon
                    required property bool active
                    objectName: "tab-" + tabId
                    anchors.verticalCenter: parent.verticalCenter
                    width: 200
                    height: 30
                    radius: 0.5 * Ui.rem
                    color: active ? Pal.elevated : (tabArea.containsMouse ? Pal.hover : "transparent")

                    MouseArea {
                        id: tabArea
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.LeftButton | Qt.MiddleButton
                        cursorShape: Qt.PointingHandCursor
                        onPressed: mouse => {
                            if (mouse.button === Qt.MiddleButton)
                                Shell.tabs.close(tab.tabId)
                        }
                        onClicked: mouse => {
                            if (mouse.button === Qt.LeftButton)
                                Shell.tabs.activate(tab.tabId)
                        }
                    }

                    Icon {
                        id: tabIcon
                        x: 0.75 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        width: Ui.rem
                        height: Ui.rem
                        name: tab.icon
                        color: tab.active ? Pal.accent : Pal.text_secondary
                    }

                    Text {
                        anchors.left: tabIcon.right
                        anchors.leftMargin: 0.5 * Ui.rem
                        anchors.right: close.left
                        anchors.rightMargin: 0.5 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.caption
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: tab.active ? Pal.text : Pal.text_secondary
                        font.pixelSize: 0.875 * Ui.rem
                    }

                    Rectangle {
                        id: close
                        objectName: "tab-close-" + tab.tabId
                        anchors.right: parent.right
                        anchors.rightMargin: 0.25 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 0.375 * Ui.rem
                        color: closeArea.containsMouse ? Pal.hover : "transparent"
                        Icon {
                            anchors.centerIn: parent
                            width: 0.875 * Ui.rem
                            height: 0.875 * Ui.rem
                            name: "x"
                            color: Pal.text_secondary
                        }
                        // Handled here alone: the tab is not also activated.
                        MouseArea {
                            id: closeArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: Shell.tabs.close(tab.tabId)
                        }
                        KeyFocus { onActivated: Shell.tabs.close(tab.tabId) }
                    }
                }
            }

            Rectangle {
                objectName: "tab-new"
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                radius: 0.5 * Ui.rem
                color: newArea.containsMouse ? Pal.hover : "transparent"
                Icon {
                    anchors.centerIn: parent
                    width: Ui.rem
                    height: Ui.rem
                    name: "plus"
                    color: Pal.text_secondary
                }
                MouseArea {
                    id: newArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Shell.tabs.openNew()
                }
                KeyFocus { onActivated: Shell.tabs.openNew() }
            }
        }
    }
}
