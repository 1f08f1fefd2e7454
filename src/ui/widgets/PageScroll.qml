import QtQuick
import QtQuick.Controls
import Kelvarin

// The page scroll container: a content column ("page-scroll-content") that scrolls smoothly under
// wheel and keys, with the "page-scrollbar" shown always (the always_scrollbars setting) or while
// scrolling. Its objectName is the page key ("search-scroll", "watch-scroll", ...). Children go into
// the column:
//
//   PageScroll { pageKey: "search-scroll"; anchors.fill: parent
//       Repeater { model: page.results; delegate: ... } }
Item {
    id: root
    property string pageKey
    readonly property alias flickable: flick
    default property alias content: column.data

    objectName: pageKey
    clip: true

    Flickable {
        id: flick
        objectName: "page-scroll-content"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: false  // the wheel and the scrollbar move it; no dragging with the mouse

        Column {
            id: column
            width: flick.width
        }
        ScrollBar.vertical: ScrollBar {
            objectName: "page-scrollbar"
            policy: AppSettings.always_scrollbars === true ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
    }
    PageScroller {
        target: flick
        pageKey: root.pageKey
    }
}
