import QtQuick
import QtQuick.Controls
import Kelvarin

// The subscriptions feed: the profile chips and the kind chips, the status of the last refresh (or
// of the running one) with "Hide watched", "Refresh" and "Manage", then the followed channels'
// uploads in day groups of cards. Without followed channels and signed out, only "No subscriptions
// yet" with "Sign in" and "Import subscriptions". The list is a ListView of the page's rows; it
// reports its geometry, and the page draws more cards near its end.
Item {
    id: root
    objectName: "page-feed"
    property QtObject page: null

    readonly property real side: 1.5 * Ui.rem
    readonly property real rowSpacing: Cards.densitySpacing(AppSettings.density || "")

    function layout() { if (page) page.setLayout(width - 2 * side, Ui.rem) }
    onWidthChanged: layout()
    onPageChanged: layout()
    Component.onCompleted: layout()
    Connections {
        target: Ui
        function onRemChanged() { root.layout() }
    }

    Column {
        objectName: "feed-empty"
        visible: root.page !== null && root.page.emptyState
        width: parent.width
        spacing: 0.75 * Ui.rem
        StatusBlock {
            icon: "tv"
            title: "No subscriptions yet"
            detail: ""
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0.75 * Ui.rem
            PillButton {
                objectName: "go-signin"
                icon: "circle-user"
                label: "Sign in"
                onClicked: root.page.signIn()
            }
            PillButton {
                objectName: "go-import"
                icon: "upload"
                label: "Import subscriptions"
                onClicked: root.page.importSubscriptions()
            }
        }
    }

    ListView {
        id: list
        objectName: "feed-scroll"
        anchors.fill: parent
        visible: root.page !== null && root.page.ready && !root.page.emptyState
        clip: true
        interactive: false  // the wheel, the keys and the scrollbar move it
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        topMargin: Ui.rem
        bottomMargin: 6 * Ui.rem
        leftMargin: root.side
        rightMargin: root.side
        model: root.page ? root.page.rows : null

        function report() {
            if (count > 0 && contentHeight <= 0) return
            if (root.page && visible) root.page.listMoved(contentHeight, height, contentY - originY)
        }
        onContentYChanged: report()
        onContentHeightChanged: report()
        onHeightChanged: report()
        onVisibleChanged: report()

        header: FeedToolbar {
            width: list.width - list.leftMargin - list.rightMargin
            page: root.page
        }

        delegate: Loader {
            id: row
            required property int kind
            required property string text
            required property var items
            required property int index
            width: ListView.view.width - list.leftMargin - list.rightMargin
            sourceComponent: kind === 0 ? groupRow : (kind === 3 ? spinnerRow : cardsRow)

            Component {
                id: groupRow
                Item {
                    implicitHeight: title.implicitHeight + title.y + Ui.rem
                    SectionTitle {
                        id: title
                        objectName: "feed-group-" + row.text
                        y: row.index > 0 ? 2 * Ui.rem - root.rowSpacing : 0
                        text: I18n.tr(row.text)
                    }
                }
            }
            Component {
                id: cardsRow
                Item {
                    implicitHeight: cards.implicitHeight + root.rowSpacing
                    Row {
                        id: cards
                        spacing: Ui.rem
                        Repeater {
                            model: row.items
                            delegate: Loader {
                                required property var modelData
                                sourceComponent: row.kind === 2 ? shortCard : videoCard
                                Component {
                                    id: videoCard
                                    VideoCard {
                                        item: modelData
                                        cardWidth: root.page ? root.page.cardWidth : 300
                                        showChannel: true
                                    }
                                }
                                Component {
                                    id: shortCard
                                    ShortCard {
                                        item: modelData
                                        cardWidth: root.page ? root.page.shortCardWidth : 200
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Component {
                id: spinnerRow
                Spinner { objectName: "feed-more" }
            }
        }

        footer: Column {
            width: list.width - list.leftMargin - list.rightMargin
            Spinner {
                objectName: "feed-refreshing"
                visible: root.page !== null && root.page.contentSpinner
                running: visible
            }
            StatusBlock {
                objectName: "feed-no-videos"
                visible: root.page !== null && root.page.noVideos
                icon: "inbox"
                title: "No videos"
                detail: ""
            }
        }

        ScrollBar.vertical: ScrollBar {
            objectName: "page-scrollbar"
            policy: AppSettings.always_scrollbars === true ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
    }
    PageScroller {
        target: list
        pageKey: "feed-scroll"
    }
}
