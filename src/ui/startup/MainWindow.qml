import QtQuick
import QtQuick.Window
import Kelvarin

// The main window. The root view fills it; thin edges and corners resize it, as the window has no
// system frame of its own.
Window {
    id: win
    objectName: "main-window"
    title: "Kelvarin"
    flags: Qt.Window | Qt.FramelessWindowHint
    minimumWidth: 720
    minimumHeight: 480
    color: Pal.bg

    // The shell's root view (set by start-up; empty until the module has one).
    property url rootView

    Loader {
        id: content
        objectName: "root-view"
        anchors.fill: parent
        // A loader is a focus scope: without it the root view never holds the keyboard focus, and
        // the shell's keys reach nothing until something forces the focus there.
        focus: true
        source: win.rootView
    }

    readonly property int grip: 6
    readonly property bool resizable: win.visibility === Window.Windowed

    component Grip: MouseArea {
        property int edges
        visible: win.resizable
        z: 1000
        acceptedButtons: Qt.LeftButton
        onPressed: win.startSystemResize(edges)
    }

    Grip { edges: Qt.LeftEdge; cursorShape: Qt.SizeHorCursor
        x: 0; y: win.grip; width: win.grip; height: win.height - 2 * win.grip }
    Grip { edges: Qt.RightEdge; cursorShape: Qt.SizeHorCursor
        x: win.width - win.grip; y: win.grip; width: win.grip; height: win.height - 2 * win.grip }
    Grip { edges: Qt.TopEdge; cursorShape: Qt.SizeVerCursor
        x: win.grip; y: 0; width: win.width - 2 * win.grip; height: win.grip }
    Grip { edges: Qt.BottomEdge; cursorShape: Qt.SizeVerCursor
        x: win.grip; y: win.height - win.grip; width: win.width - 2 * win.grip; height: win.grip }
    Grip { edges: Qt.LeftEdge | Qt.TopEdge; cursorShape: Qt.SizeFDiagCursor
        x: 0; y: 0; width: win.grip; height: win.grip }
    Grip { edges: Qt.RightEdge | Qt.TopEdge; cursorShape: Qt.SizeBDiagCursor
        x: win.width - win.grip; y: 0; width: win.grip; height: win.grip }
    Grip { edges: Qt.LeftEdge | Qt.BottomEdge; cursorShape: Qt.SizeBDiagCursor
        x: 0; y: win.height - win.grip; width: win.grip; height: win.grip }
    Grip { edges: Qt.RightEdge | Qt.BottomEdge; cursorShape: Qt.SizeFDiagCursor
        x: win.width - win.grip; y: win.height - win.grip; width: win.grip; height: win.grip }
}
