import QtQuick
import Kelvarin

// The page of a route whose page is not built yet: a status block saying so.
Item {
    property QtObject page: null

    StatusBlock {
        anchors.verticalCenter: parent.verticalCenter
        icon: "construction"
        title: "This page is not available yet"
    }
}
