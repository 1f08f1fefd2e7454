#pragma once
// Qt's key codes as the shell's key names: lower-case words for named keys ("f5", "tab",
// "pageup", "space") and the unshifted character for character keys, so Shift+N arrives as "n"
// with Shift and Ctrl+Shift+Tab (Qt's Backtab) as "tab" with Shift.
//
// Thread safety: pure function.

#include "ui/app/ShellKeys.h"

#include <Qt>

#include <optional>

namespace kelvarin::ui {

// None for keys the shell has no name for (modifier keys on their own, media keys, ...).
std::optional<KeyEvent> key_event_from_qt(int key, Qt::KeyboardModifiers modifiers, bool auto_repeat);

}  // namespace kelvarin::ui
