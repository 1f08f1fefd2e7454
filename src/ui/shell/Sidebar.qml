import QtQuick
import Kelvarin

// The left-hand navigation: the 88 px rail of large buttons, or the 232 px full sidebar ("sidebar")
// with its sections. The drawer over the Watch page holds the full one. Above 100 % interface size
// both grow with the text (5.5 and 14.5 rem), so their labels keep their room.
Item {
    id: side

    implicitWidth: Shell.sidebar.full ? Math.max(232, 14.5 * Ui.rem) : Math.max(88, 5.5 * Ui.rem)
    width: implicitWidth

    // The rail.
    Column {
        visible: !Shell.sidebar.full
        x: 0.25 * Ui.rem
        y: 0.25 * Ui.rem
        width: parent.width - 0.5 * Ui.rem
        spacing: 0.25 * Ui.rem

        Repeater {
            model: side.visible && !Shell.sidebar.full ? Shell.sidebar : null
            delegate: Rectangle {
                id: rail
                required property int index
                required property string name
                required property string icon
                required property string label
                required property bool active
                objectName: name
                width: parent.width
                height: railColumn.implicitHeight + 1.75 * Ui.rem
                radius: 0.75 * Ui.rem
                color: active ? Pal.chip_bg : (railArea.containsMouse ? Pal.hover : "transparent")
                Column {
                    id: railColumn
                    anchors.centerIn: parent
                    width: parent.width - 0.5 * Ui.rem
                    spacing: 0.375 * Ui.rem
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: rail.icon
                        color: rail.active ? Pal.accent : Pal.text
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: rail.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Pal.text
                        font.pixelSize: 10
                    }
                }
                MouseArea {
                    id: railArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Shell.sidebar.activate(rail.index)
                }
                KeyFocus { onActivated: Shell.sidebar.activate(rail.index) }
            }
        }
    }

    // The full sidebar.
    Flickable {
        id: full
        objectName: "sidebar"
        visible: Shell.sidebar.full
        anchors.fill: parent
        contentHeight: rows.implicitHeight + 1.25 * Ui.rem
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: rows
            x: 0.5 * Ui.rem
            y: 0.25 * Ui.rem
            width: full.width - Ui.rem

            Repeater {
                model: side.visible && Shell.sidebar.full ? Shell.sidebar : null
                delegate: Loader {
                    id: entry
                    required property int index
                    required property string name
                    required property string kind
                    required property string icon
                    required property string label
                    required property bool active
                    required property bool avatar
                    required property string avatarUrl
                    required property string linkName
                    required property string linkLabel
                    required property bool clickable
                    width: rows.width
                    sourceComponent: kind === "separator" ? separator : (kind === "heading" ? heading : navRow)

                    Component {
                        id: separator
                        Item {
                            height: 1 + 1.5 * Ui.rem
                            Rectangle {
                                x: 0.75 * Ui.rem
                                y: 0.75 * Ui.rem
                                width: parent.width - 1.5 * Ui.rem
                                height: 1
                                color: Pal.border
                            }
                        }
                    }

                    Component {
                        id: heading
                        Rectangle {
                            objectName: entry.name
                            height: entry.clickable ? 38 : titleText.implicitHeight + 0.5 * Ui.rem
                            radius: 0.5 * Ui.rem
                            color: entry.clickable && headingArea.containsMouse ? Pal.hover : "transparent"
                            Row {
                                x: 0.75 * Ui.rem
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0.25 * Ui.rem
                                Text {
                                    id: titleText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: entry.label
                                    color: Pal.text
                                    font.pixelSize: 0.875 * Ui.rem
                                    font.weight: Font.DemiBold
                                }
                                Icon {
                                    visible: entry.clickable
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Ui.rem
                                    height: Ui.rem
                                    name: "chevron-right"
                                }
                            }
                            MouseArea {
                                id: headingArea
                                anchors.fill: parent
                                enabled: entry.clickable
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: Shell.sidebar.activate(entry.index)
                            }
                            KeyFocus {
                                enabled: entry.clickable
                                onActivated: Shell.sidebar.activate(entry.index)
                            }
                            Rectangle {
                                objectName: entry.linkName
                                visible: entry.linkName.length > 0
                                anchors.right: parent.right
                                anchors.rightMargin: 0.25 * Ui.rem
                                anchors.verticalCenter: parent.verticalCenter
                                width: linkText.implicitWidth + Ui.rem
                                height: linkText.implicitHeight + 0.5 * Ui.rem
                                radius: 0.375 * Ui.rem
                                color: linkArea.containsMouse ? Pal.hover : "transparent"
                                Text {
                                    id: linkText
                                    anchors.centerIn: parent
                                    text: entry.linkLabel
                                    color: linkArea.containsMouse ? Pal.text : Pal.text_secondary
                                    font.pixelSize: 0.75 * Ui.rem
                                }
                                MouseArea {
                                    id: linkArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: Shell.sidebar.activateLink(entry.index)
                                }
                                KeyFocus { onActivated: Shell.sidebar.activateLink(entry.index) }
                            }
                        }
                    }

                    Component {
                        id: navRow
                        Rectangle {
                            objectName: entry.name
                            height: 38
                            radius: 0.5 * Ui.rem
                            color: entry.active ? Pal.chip_bg : (rowArea.containsMouse ? Pal.hover : "transparent")
                            Item {
                                id: lead
                                x: 0.75 * Ui.rem
                                anchors.verticalCenter: parent.verticalCenter
                                width: 24
                                height: 24
                                Icon {
                                    visible: !entry.avatar
                                    anchors.centerIn: parent
                                    name: entry.icon
                                    color: entry.active ? Pal.accent : Pal.text
                                }
                                Avatar {
                                    visible: entry.avatar
                                    anchors.centerIn: parent
                                    size: 24
                                    name: entry.label
                                    url: entry.avatarUrl
                                }
                            }
                            Text {
                                anchors.left: lead.right
                                anchors.leftMargin: 1.25 * Ui.rem
                                anchors.right: parent.right
                                anchors.rightMargin: 0.75 * Ui.rem
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: Pal.text
                                font.pixelSize: 0.875 * Ui.rem
                                font.weight: entry.active ? Font.Medium : Font.Normal
                            }
                            MouseArea {
                                id: rowArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: Shell.sidebar.activate(entry.index)
                            }
                            KeyFocus { onActivated: Shell.sidebar.activate(entry.index) }
                        }
                    }
                }
            }
        }
    }
}
