import QtQuick

// For a list whose rows are only drawn: the list keeps no current row. A ListView given a model that
// already holds rows makes the first its current row, and hands its current row the keyboard focus
// whenever that row changes: a search box in the list's header lost the focus to the rows as soon as
// a typed key took the first row away.
//
//   ListView { id: list; NoCurrentRow { list: list } }
Connections {
    property ListView list: null
    target: list
    function onCurrentIndexChanged() {
        if (list.currentIndex !== -1)
            list.currentIndex = -1
    }
    Component.onCompleted: if (list) list.currentIndex = -1
}
