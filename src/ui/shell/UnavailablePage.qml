import QtQuick
import Kelvarin

// The page of a route whose page is not built yet: a status block saying so, under the route's title.
Item {
    id: unavailable
    objectName: "page-unavailable"
    property QtObject page: null

    StatusBlock {
        anchors.verticalCenter: parent.verticalCenter
        icon: "construction"
        title: unavailable.page ? unavailable.page.title : ""
        detail: unavailable.page ? unavailable.page.message : ""
    }
}
