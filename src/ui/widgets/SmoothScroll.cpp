/*
 * Eases scroll containers toward a target offset. Wheel marks and key scrolls only change the
 * SmoothScroll entry of a key; smooth_scroll_step then compares the container's real offset with
 * the `shown` value kept from before, works out what moved it, and sets the next offset. Entries
 * are kept by key, apart from the active target, so they outlast a change of page.
 */
#include "ui/widgets/SmoothScroll.h"

#include "ui/kit/ListEnd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvarin::ui {

double ScrollTarget::max_offset() const { return std::max(0.0, content_height() - viewport_height()); }

void ScrollState::register_page_scroll(std::string key, std::shared_ptr<ScrollTarget> target) {
  m_active_key = std::move(key);
  m_active = target;
}

void ScrollState::unregister_page_scroll(const ScrollTarget* target) {
  // A container that leaves after another has registered must not clear the newer registration.
  if (m_active.lock().get() == target) {
    m_active.reset();
    m_active_key.clear();
  }
}

SmoothScroll& ScrollState::find_or_create(const std::string& key, double offset, SteadyTime now) {
  auto it = m_states.find(key);
  if (it == m_states.end()) it = m_states.emplace(key, SmoothScroll{now, std::nullopt, offset, offset, false}).first;
  return it->second;
}

const SmoothScroll* ScrollState::state(const std::string& key) const {
  auto it = m_states.find(key);
  return it == m_states.end() ? nullptr : &it->second;
}

bool ScrollState::smooth_scroll_step(const std::string& key, ScrollTarget& target, SteadyTime now) {
  const double c = target.offset();
  const double max = target.max_offset();
  SmoothScroll& s = find_or_create(key, c, now);
  const auto wheel_since = s.wheel_since;
  s.wheel_since.reset();
  // A list places its content on whole pixels: less than a pixel away from what was shown, with no
  // wheel since, is that rounding, and the animation goes on from where it was.
  const bool rounded = !wheel_since && !s.precise && std::abs(c - s.shown) < 1.0;
  if (std::abs(c - s.shown) > 0.01 && !rounded) {
    // Without a wheel mark, in precise mode or beyond 3000 px, the new offset is taken over as it
    // is and no animation runs.
    if (!wheel_since || std::abs(c - s.shown) > 3000 || s.precise) {
      s.last_tick = now;
      s.shown = s.target = c;
      return false;
    }
    if (std::abs(s.target - s.shown) < 0.5) s.last_tick = *wheel_since;
    // From rest at 0, a wheel move to −40 gives the target −56; a step 16 ms after the mark sets
    // the container back to about −16.8, and later steps ease it on.
    s.target += 1.4 * (c - s.shown);
  }
  s.target = std::clamp(s.target, -max, 0.0);
  bool more = false;
  // The exponential approach alone would never quite arrive, so the last half pixel is a jump that
  // ends the frames.
  if (std::abs(s.target - s.shown) < 0.5) {
    s.shown = s.target;
  } else {
    double dt = std::chrono::duration<double>(now - s.last_tick).count();
    dt = std::clamp(dt, 0.0, 0.05);
    s.shown += (s.target - s.shown) * (1 - std::exp(-dt / 0.045));
    more = true;
  }
  s.last_tick = now;
  if (std::abs(s.shown - c) > 0.01) target.set_offset(s.shown);
  if (more) target.request_frame();
  return more;
}

void ScrollState::mark_wheel_scroll(const std::string& key, bool pixel_delta, SteadyTime now) {
  auto it = m_states.find(key);
  if (it == m_states.end()) return;
  it->second.precise = pixel_delta;
  if (!it->second.wheel_since) it->second.wheel_since = now;
}

void ScrollState::smooth_scroll_by(const std::string& key, double y, double d, double max, SteadyTime now) {
  SmoothScroll& s = find_or_create(key, y, now);
  double base = s.target;
  // During an animation the distance adds to its target, so two quick "down" presses from 0 aim at
  // −160; at rest or after touchpad input it counts from the real offset.
  if (std::abs(s.target - y) <= 0.5 || s.precise) {
    base = y;
    s.last_tick = now;
  }
  s.precise = false;
  s.target = std::clamp(base + d, -max, 0.0);
  s.shown = y;
}

bool ScrollState::scroll_page_by_key(std::string_view key_name, bool shift, SteadyTime now) {
  auto target = m_active.lock();
  if (!target) return false;
  if (key_name == "end" && target->scroll_to_end()) {
    // The list has already moved itself, so the old entry goes: its target or wheel mark must not
    // act on the new offset.
    m_states.erase(m_active_key);
    target->request_frame();
    return true;
  }
  const double h = target->viewport_height();
  const double y = target->offset();
  const double max = target->max_offset();
  const double page = std::max(0.85 * h, 100.0);
  constexpr double inf = std::numeric_limits<double>::infinity();
  double d;
  if (key_name == "up") d = 80;
  else if (key_name == "down") d = -80;
  else if (key_name == "pageup") d = page;
  else if (key_name == "pagedown") d = -page;
  else if (key_name == "space") d = shift ? page : -page;
  else if (key_name == "home") d = inf;
  else if (key_name == "end") d = -inf;
  else return false;
  smooth_scroll_by(m_active_key, y, d, max, now);
  target->request_frame();
  return true;
}

void ScrollState::toggle_text_expanded(const std::string& key) {
  if (m_expanded.erase(key) == 0) m_expanded.insert(key);
}

bool load_more_on_scroll_end(const ScrollTarget& target, bool& pending, bool more_available) {
  if (!more_available || pending) return false;
  // The target's offset runs from 0 down to -max_offset().
  const double viewport = target.viewport_height();
  // For example, offset −1500 with max 2000 and viewport 600 is passed as content 2600 and
  // position 1500.
  if (!near_list_end(target.max_offset() + viewport, viewport, -target.offset())) return false;
  // Further calls answer false until the caller clears this.
  pending = true;
  return true;
}

}  // namespace kelvarin::ui
