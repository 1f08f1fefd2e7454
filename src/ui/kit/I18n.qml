pragma Singleton
import QtQml
import Kelvarin

// Interface texts for QML. Reading Lang.revision makes every binding that calls these depend on the
// language, so a language change re-translates the whole interface.
QtObject {
    function tr(english) {
        return Lang.revision >= 0 ? Lang.lookup(english) : english
    }
    function trFmt(english, ...args) {
        return Lang.revision >= 0 ? Lang.lookupFmt(english, args) : english
    }
}
