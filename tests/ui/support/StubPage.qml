import QtQuick
import Kelvarin

// The page of a route in a test whose subject is not the pages (StubPages.h): the route's title.
Item {
    id: stub
    objectName: "page-stub"
    property QtObject page: null

    Text {
        anchors.centerIn: parent
        color: Pal.text_secondary
        font.pixelSize: Ui.rem
        textFormat: Text.PlainText
        text: stub.page ? stub.page.objectName : ""
    }
}
