#pragma once
// The port through which plain-C++ code (the player) shows a toast: a short message with buttons,
// drawn by the UI kit over the main window for a few seconds. The UI kit implements it on its
// toast list; tests record what was shown.
//
// Thread safety: show_toast() is called on the UI thread only; a handler runs there too, at most
// once (the toast closes when one of its buttons is clicked).

#include <functional>
#include <string>
#include <vector>

namespace kelvarin {

struct ToastAction {
  std::string label;              // already translated
  std::function<void()> handler;  // captures what it acts on, weakly where it may outlive it
};

class ToastSink {
 public:
  virtual ~ToastSink() = default;
  // Shows the message (already translated); the first action is the toast's button, the others
  // follow it in order.
  virtual void show_toast(std::string message, std::vector<ToastAction> actions) = 0;
};

}  // namespace kelvarin
