#pragma once
// Which settings dropdown of a page is open: none, or one by its element id. A press outside the
// open list closes it and is remembered, so the click that the same press becomes on a dropdown's
// button (its own or another's) finds the list just closed and opens nothing: clicking the open
// dropdown's button closes it for good, and with A open one click on B's button only closes A.
//
// Thread safety: one thread (the UI's).

#include "core/Clock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui::prefs {

// How long after a dismissal a button click opens nothing.
inline constexpr std::chrono::milliseconds kReopenGuard{300};

class DropdownState {
 public:
  // Starts closed, with a dismissal five seconds in the past, so the first click always opens.
  explicit DropdownState(const Clock& clock);

  const std::optional<std::string>& open() const { return m_open; }
  bool is_open(std::string_view id) const { return m_open && *m_open == id; }

  // A click on dropdown `id`'s button: closes it when it is open, and when less than the guard has
  // passed since the last dismissal (or that lies ahead of the clock); otherwise opens it, closing
  // any other.
  void toggle(std::string_view id);
  // A press outside the open list: closes it and remembers when.
  void dismiss();
  // An entry was picked, or the page closes the list itself.
  void close() { m_open.reset(); }

 private:
  const Clock& m_clock;
  std::optional<std::string> m_open;
  std::chrono::steady_clock::time_point m_last_dismiss;
};

// The open list's greatest height for a window `window_height` px high: half of it minus 48, at
// most 340 and at least 120.
double dropdown_list_max_height(double window_height);

}  // namespace kelvarin::ui::prefs
