#pragma once
// Saving the main window's bounds while it is moved or resized: at most once per 500 ms, and once
// more after a burst ends, so the final position is kept and not only the first of the burst.
//
// Thread safety: one thread (the UI thread) owns an instance.

#include "core/Clock.h"

#include <chrono>
#include <functional>
#include <optional>

namespace kelvarin::shell {

class BoundsSaveThrottle {
 public:
  static constexpr std::chrono::milliseconds kInterval{500};

  // `save` writes the window's current bounds. The last save counts as made now.
  BoundsSaveThrottle(const Clock& clock, std::function<void()> save);

  // The window was moved or resized. Saves at once when more than 500 ms passed since the last save
  // (a clock that went backwards counts as no time). Otherwise the save is owed: the first change of
  // a burst returns the delay after which on_timer() must run; later ones return none (the timer is
  // already running).
  std::optional<std::chrono::milliseconds> on_bounds_changed();

  // The delay of a trailing save ran out: saves the bounds owed, if any.
  void on_timer();

  bool save_owed() const { return m_owed; }

 private:
  void save_now();

  const Clock& m_clock;
  std::function<void()> m_save;
  std::chrono::steady_clock::time_point m_last_save;
  bool m_owed = false;
};

}  // namespace kelvarin::shell
