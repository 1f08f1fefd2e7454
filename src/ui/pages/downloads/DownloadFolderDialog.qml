import QtQuick
import QtQuick.Dialogs
import Kelvarin

// The download folder picker: folders only, one, titled "Save downloads here". Its answer goes to
// `receiver` (a FolderAnswer made by the C++ that opened it); an empty address means no folder.
FolderDialog {
    property QtObject receiver: null
    title: I18n.tr("Save downloads here")
    onAccepted: if (receiver) receiver.answer(selectedFolder)
    onRejected: if (receiver) receiver.answer("")
}
