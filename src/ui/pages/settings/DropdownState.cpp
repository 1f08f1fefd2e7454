/*
 * Keeps at most one dropdown id open, uses the time of the last outside press to swallow the click
 * that follows it, and bounds the open list's height.
 */
#include "ui/pages/settings/DropdownState.h"

#include <algorithm>

namespace kelvarin::ui::prefs {

DropdownState::DropdownState(const Clock& clock)
    : m_clock(clock), m_last_dismiss(clock.steady_now() - std::chrono::seconds(5)) {}

void DropdownState::toggle(std::string_view id) {
  const auto now = m_clock.steady_now();
  // After a dismissal at 0 ms, a click at 299 ms opens nothing and one at 300 ms opens.
  if (is_open(id) || m_last_dismiss > now || now - m_last_dismiss < kReopenGuard) m_open.reset();
  else m_open = std::string(id);
}

void DropdownState::dismiss() {
  m_open.reset();
  m_last_dismiss = m_clock.steady_now();
}

// Windows 300, 600 and 1000 px high give 120, 252 and 340.
double dropdown_list_max_height(double window_height) {
  return std::max(std::min(window_height / 2 - 48, 340.0), 120.0);
}

}  // namespace kelvarin::ui::prefs
