import QtQuick
import Kelvarin

// The main window's content: the shell's views over the root view's state (AppShell), with the
// dialog layer above them inside the shell's root, so its keys pass the shell's key handling too.
ShellRoot {
    id: appView
    dialogLayerSource: "qrc:/qt/qml/Kelvarin/DialogLayer.qml"
    promptFocused: Window.activeFocusItem !== null && Window.activeFocusItem.objectName === "dlg-input"
    Component.onCompleted: AppShell.rootViewReady(appView)
}
