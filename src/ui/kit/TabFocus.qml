pragma Singleton
import QtQuick

// The keyboard's order while a layer over the window is open (a dialog, a context menu): Tab and
// Shift+Tab go round the layer's own controls and never reach what lies under it. A layer calls
// opened(layer) when it shows and closed(layer) when it goes; the controls' key handlers (KeyFocus,
// the text fields of a layer, the root view) hand their keys to keys(item, event) first.
QtObject {
    // The open layers, the topmost last.
    property var layers: []

    function top() {
        return layers.length > 0 ? layers[layers.length - 1] : null
    }
    function opened(layer) {
        layers = layers.filter(l => l !== layer).concat([layer])
    }
    function closed(layer) {
        layers = layers.filter(l => l !== layer && l !== null)
    }
    function inside(item, layer) {
        for (let p = item; p; p = p.parent) {
            if (p === layer)
                return true
        }
        return false
    }
    // Gives the focus to the control of `layer` after (or before) `from` in the keyboard's order,
    // going round; false when the layer has none.
    function step(from, layer, forward) {
        let next = from
        for (let i = 0; i < 4000; ++i) {
            next = next.nextItemInFocusChain(forward)
            if (!next || (next === from && i > 0))
                return false
            if (next !== layer && inside(next, layer)) {
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return true
            }
        }
        return false
    }
    // Moves the focus into the layer's first control (its last with `forward` false).
    function enter(layer, forward) {
        return step(layer, layer, forward)
    }
    // Tab or Shift+Tab pressed on `item` while a layer is open: the focus moves round the layer
    // (into it, from outside). Returns whether the key was used; other keys are never used.
    function keys(item, event) {
        const tab = event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab
        if (!tab || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier)))
            return false
        const layer = top()
        if (!layer || !layer.visible || layer.Window.window !== item.Window.window)
            return false
        const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
        if (inside(item, layer))
            step(item, layer, forward)
        else
            enter(layer, forward)
        return true
    }
}
