import QtQuick
import QtQuick.Dialogs
import Kelvarin

// The Import / export section's desktop file dialogs: files to import (several may be chosen), or
// where an export goes (in the folder the page names, the row's file name suggested). The page asks
// for them with its signals and hears the answer through importChosen / exportChosen; a cancelled
// dialog tells it nothing. Each opens over the window the section is in (Qt Quick's own dialogs,
// where the desktop has none, show only inside a window; the page is made before it has one).
Item {
    id: root
    property QtObject page
    property int exportKind: 0

    FileDialog {
        id: importDialog
        objectName: "settings-import-dialog"
        parentWindow: root.Window.window
        fileMode: FileDialog.OpenFiles
        acceptLabel: "Import"
        onAccepted: root.page.importChosen(selectedFiles)
    }

    FileDialog {
        id: exportDialog
        objectName: "settings-export-dialog"
        parentWindow: root.Window.window
        fileMode: FileDialog.SaveFile
        onAccepted: root.page.exportChosen(root.exportKind, selectedFile, currentFolder)
    }

    Connections {
        target: root.page
        function onImportRequested() {
            importDialog.open()
        }
        function onExportRequested(kind, folder, name) {
            root.exportKind = kind
            exportDialog.currentFolder = folder
            exportDialog.selectedFile = folder + "/" + name
            exportDialog.open()
            root.page.keepSuggestedName(root.Window.window, name)
        }
    }
}
