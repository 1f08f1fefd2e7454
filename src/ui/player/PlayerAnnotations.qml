import QtQuick
import Kelvarin

// The archived annotations over the picture at their times and places; boxes with an action take
// the pointer and their clicks.
Item {
    id: root
    objectName: "annotations"
    property PlayerViewModel model
    clip: true
    onWidthChanged: if (model) model.panels.setAnnotationBounds(width, height)
    onHeightChanged: if (model) model.panels.setAnnotationBounds(width, height)
    onModelChanged: if (model) model.panels.setAnnotationBounds(width, height)

    Repeater {
        model: root.visible && root.model ? root.model.panels.annotations : []
        Rectangle {
            id: box
            required property var modelData
            objectName: "annotation" + modelData.index
            x: modelData.x
            y: modelData.y
            width: modelData.w
            height: modelData.h
            radius: modelData.radius
            clip: true
            color: modelData.highlight ? "transparent"
                                       : Qt.rgba(Qt.color(modelData.fill).r, Qt.color(modelData.fill).g,
                                                 Qt.color(modelData.fill).b, modelData.fillAlpha)
            border.width: modelData.highlight ? 2.5 : 0
            border.color: Qt.rgba(Qt.color(modelData.border).r, Qt.color(modelData.border).g,
                                  Qt.color(modelData.border).b, modelData.borderAlpha)
            Text {
                anchors.fill: parent
                anchors.leftMargin: box.modelData.padX
                anchors.rightMargin: box.modelData.padX
                anchors.topMargin: box.modelData.padY
                anchors.bottomMargin: box.modelData.padY
                visible: text.length > 0
                text: box.modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: box.modelData.fg
                font.pixelSize: box.modelData.fontPx
                lineHeightMode: Text.FixedHeight
                lineHeight: box.modelData.fontPx * 1.2
            }
            HoverHandler {
                enabled: box.modelData.listens
                cursorShape: box.modelData.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
                onHoveredChanged: root.model.panels.annotationHover(box.modelData.index, hovered)
            }
            MouseArea {
                anchors.fill: parent
                enabled: box.modelData.clickable
                onClicked: root.model.panels.annotationClicked(box.modelData.index)
            }
        }
    }
}
