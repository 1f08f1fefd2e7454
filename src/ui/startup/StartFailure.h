#pragma once
// What a start shows when the program's services could not be built (a full disk, a data folder it
// cannot create or write): the reason in a small window of its own, with one button, so that a
// start from the desktop says why it ends instead of ending without a word. The reason also goes to
// the error stream, as before.
//
// Thread safety: UI thread only.

#include "core/Result.h"

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace kelvarin::ui {

// Opens the window (the module's StartFailureWindow) over the error: the heading "Kelvarin could
// not start", the error's whole text, and "OK". None when the window cannot be made.
std::unique_ptr<QQuickWindow> open_start_failure(QQmlEngine& engine, const Error& error);

// Opens the window and returns once it was closed: its button, Enter or Escape, the system's close
// button, or a request to end the program (SIGTERM, Ctrl+C). Marks "start failure shown" once the
// window has drawn (with KELVARIN_PERF).
void show_start_failure(QQmlEngine& engine, const Error& error);

}  // namespace kelvarin::ui
