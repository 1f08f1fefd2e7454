#pragma once
// The machinery of the page scroll containers, as plain C++ over a ScrollTarget: coarse wheel steps
// and key presses become short animations (an exponential approach with a 45 ms time constant, steps
// capped at 50 ms), touchpad (pixel) scrolling and scrollbar drags are followed at once, and the
// container shown last receives the keys the shell offers while no video is open.
//
// Offsets are 0 at the top and negative further down; max = content height − viewport height (never
// below 0), so valid offsets lie in [−max, 0].
//
// Thread safety: UI thread only. The interface session keeps the window's ScrollState in its context
// (UiContext::scroll_state()); nothing here is shared between threads.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kelvarin::ui {

using SteadyTime = std::chrono::steady_clock::time_point;

class ScrollTarget {
 public:
  virtual ~ScrollTarget() = default;
  virtual double viewport_height() const = 0;
  virtual double content_height() const = 0;
  virtual double offset() const = 0;  // ≤ 0
  virtual void set_offset(double y) = 0;
  // Virtual lists reveal their last item and answer true; plain boxes answer false.
  virtual bool scroll_to_end() = 0;
  // Asks for another frame (the window's next animation step).
  virtual void request_frame() = 0;

  double max_offset() const;
};

struct SmoothScroll {
  SteadyTime last_tick;
  std::optional<SteadyTime> wheel_since;
  double shown = 0;
  double target = 0;
  bool precise = false;
};

class ScrollState {
 public:
  // The container shown last.
  void register_page_scroll(std::string key, std::shared_ptr<ScrollTarget> target);
  void unregister_page_scroll(const ScrollTarget* target);
  const std::string& active_key() const { return m_active_key; }

  // One animation step of the key's container (once per frame); true while frames are still wanted.
  bool smooth_scroll_step(const std::string& key, ScrollTarget& target, SteadyTime now);
  // A wheel event over the container: pixel deltas (touchpads) or lines.
  void mark_wheel_scroll(const std::string& key, bool pixel_delta, SteadyTime now);
  // Key scrolling of the active container: "up", "down", "pageup", "pagedown", "space", "home",
  // "end"; false when nothing is registered or the key is not one of these.
  bool scroll_page_by_key(std::string_view key_name, bool shift, SteadyTime now);
  void smooth_scroll_by(const std::string& key, double y, double d, double max, SteadyTime now);

  const SmoothScroll* state(const std::string& key) const;

  bool is_text_expanded(const std::string& key) const { return m_expanded.contains(key); }
  void toggle_text_expanded(const std::string& key);

 private:
  SmoothScroll& find_or_create(const std::string& key, double offset, SteadyTime now);

  std::string m_active_key;
  std::weak_ptr<ScrollTarget> m_active;
  std::map<std::string, SmoothScroll, std::less<>> m_states;
  std::set<std::string, std::less<>> m_expanded;
};

// The endless-list check: when more items are available and none are being loaded, and the list is
// within 900 px of its end (or shorter than its viewport), sets `pending` and answers true: the page
// then loads its next batch.
bool load_more_on_scroll_end(const ScrollTarget& target, bool& pending, bool more_available);

}  // namespace kelvarin::ui
