/*
 * Turns a Qt key code, its modifiers and the repeat flag into the shell's key event. The name
 * comes from the table of named keys first, then is derived for function keys and printable ASCII;
 * a key that fits none of these gives no event.
 */
#include "ui/app/KeyNames.h"

#include <string>

namespace kelvarin::ui {

namespace {

const char* named_key(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return "tab";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_PageUp: return "pageup";
    case Qt::Key_PageDown: return "pagedown";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    case Qt::Key_Space: return "space";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "enter";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    default: return nullptr;
  }
}

}  // namespace

std::optional<KeyEvent> key_event_from_qt(int key, Qt::KeyboardModifiers modifiers, bool auto_repeat) {
  KeyEvent e;
  if (const char* name = named_key(key)) {
    e.key = name;
  } else if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
    // Relies on Qt numbering the function keys consecutively: Key_F5 - Key_F1 + 1 is 5, which
    // gives "f5".
    e.key = "f" + std::to_string(key - Qt::Key_F1 + 1);
  } else if (key > 0x20 && key < 0x7f) {
    // Qt names a character key by its upper-case character.
    char c = static_cast<char>(key);
    // Only A to Z are lowered; digits and punctuation stay as they are, so '7' gives "7".
    e.key = std::string(1, c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  } else {
    return std::nullopt;
  }
  e.ctrl = modifiers.testFlag(Qt::ControlModifier);
  e.alt = modifiers.testFlag(Qt::AltModifier);
  // Backtab counts as Shift even when the modifier flag is not set.
  e.shift = modifiers.testFlag(Qt::ShiftModifier) || key == Qt::Key_Backtab;
  e.platform = modifiers.testFlag(Qt::MetaModifier);
  e.held = auto_repeat;
  return e;
}

}  // namespace kelvarin::ui
