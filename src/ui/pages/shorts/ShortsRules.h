#pragma once
// The Shorts page's rules without a window: stepping between Shorts (bounds and the 350 ms
// cooldown), the wheel gesture that turns a stream of wheel events into at most one step, which
// Shorts of a batch enter the list, the sizes of the video frame, the layout's switches, and the
// texts and links around the current Short.
//
// Thread safety: pure functions; a WheelGesture or StepClock belongs to one page.

#include "api/innertube/WatchNext.h"
#include "api/services/Dislikes.h"
#include "model/Items.h"
#include "ui/kit/ContentFilter.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui::shorts {

using TimePoint = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::milliseconds kStepCooldown{350};

// What the page and its list read of the settings, made from the snapshot each time they read it
// (shorts_settings_of, defined with the wiring in ui/startup/Wiring.cpp). The defaults' values as
// initialisers.
struct ShortsSettings {
  bool autoadvance = false;  // the next Short follows at the end; else each one loops
  bool ryd = true;           // the dislike counts are asked for
  bool loop_video = false;   // the loop given back to the Player when the page lets go of it
  bool youtube_layout = false;
  bool edge_navigation = true;
  bool show_subscribe = true;
  bool show_dislike = true;
  FilterRules filters;

  bool operator==(const ShortsSettings&) const = default;
};
ShortsSettings shorts_settings_of(const Settings& settings);
inline constexpr std::chrono::milliseconds kGestureGap{220};
inline constexpr float kGestureThreshold = 48.0f;
// A batch is asked for while the current Short is one of the last three.
inline constexpr size_t kLoadMoreWithin = 3;

// The time from `then` to `now`; zero when the clock reads earlier than `then`.
std::chrono::nanoseconds elapsed_between(TimePoint then, TimePoint now);

// The index a step in `direction` (+1 forward, -1 back) leads to, or none past either end (the list
// never wraps) and on an empty list.
std::optional<size_t> step_target(size_t index, size_t count, int direction);

// Whether the Short at `index` is among the last three of `count`: the next batch is due.
bool near_list_end(size_t index, size_t count);

// The cooldown of button and key steps: a step less than 350 ms after the last one is ignored
// (exactly 350 ms passes). Starts at the page's creation.
class StepClock {
 public:
  explicit StepClock(TimePoint created) : m_last_step(created) {}
  bool ready(TimePoint now) const { return elapsed_between(m_last_step, now) >= kStepCooldown; }
  void stepped(TimePoint now) { m_last_step = now; }
  // The wheel steps regardless of the cooldown: it puts the last step one second into the past.
  void release(TimePoint now) { m_last_step = now - std::chrono::seconds(1); }
  TimePoint last_step() const { return m_last_step; }

 private:
  TimePoint m_last_step;
};

// Wheel events as gestures: an event more than 220 ms after the one before starts a new gesture; a
// gesture steps once, when the sum of its vertical deltas reaches 48 px, and every later event
// closer than 220 ms to its predecessor only prolongs it.
class WheelGesture {
 public:
  explicit WheelGesture(TimePoint created) : m_last_event(created) {}
  // One event of `delta_px` vertical pixels (the toolkit's sign: scrolling down is negative). The
  // step it makes: +1 forward (scrolled down), -1 back, 0 none.
  int on_event(float delta_px, TimePoint now);

  float sum() const { return m_sum; }
  bool stepped() const { return m_stepped; }

 private:
  TimePoint m_last_event;
  float m_sum = 0;
  bool m_stepped = false;
};

// A wheel event's vertical delta in pixels: the pixel delta when the device gives one, else the
// angle (120 per notch) as `lines_per_notch` lines of `line_height` pixels.
float wheel_delta_px(double angle_y, double pixel_y, double line_height, int lines_per_notch);

// A rectangle in the page's coordinates (the comments panel's last painted bounds).
struct Bounds {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// ---- which Shorts enter the list ----

// The Shorts of `batch` that join `items`, in order: a video whose id is not a real video id is left
// out, so is one that `filter` hides (its Shorts flag not counted, so "hide Shorts" never empties
// the page) and one whose id is already in `ids` (earlier in the batch too). Each joins with its
// Shorts flag set. Returns how many joined.
size_t append_new_shorts(std::vector<VideoItem>& items, std::unordered_set<std::string>& ids,
                         std::vector<VideoItem> batch, const FilterRules& rules);

// The item of a Short known only by its id: empty title and channel, the "hqdefault" still, Shorts
// flag set. None for an id that is not a real video id.
std::optional<VideoItem> placeholder_short(std::string_view video_id);

// ---- layout ----

struct FrameSize {
  float width = 0, height = 0;
  bool operator==(const FrameSize&) const = default;
};
// The video frame beside the rail: max(viewport height - 88, 400) px high, 9:16.
FrameSize normal_frame(float viewport_height);
// In fullscreen: the window's height (at least 240 px) and 9:16, no wider than the window.
FrameSize fullscreen_frame(float viewport_width, float viewport_height);

struct LayoutSwitches {
  bool youtube_layout = false;   // the information column left of the frame
  bool edge_navigation = false;  // the up and down buttons at the page's right edge
  bool show_subscribe = false;
  bool show_dislike = true;
  bool operator==(const LayoutSwitches&) const = default;
};
// The three minor switches count only in the YouTube-style layout; the classic one always shows
// the dislike button, keeps the buttons beside the rail and has no subscribe button.
LayoutSwitches layout_switches(const ShortsSettings& settings);

// ---- texts and links around the current Short ----

// The like and dislike buttons' labels: the compact counts once the votes are there, else "Like"
// and "Dislike" in the interface language.
std::string like_label(const std::optional<DislikeVotes>& votes);
std::string dislike_label(const std::optional<DislikeVotes>& votes);
// The comments button's label: the details' comment count, else "Comments".
std::string comments_label(const WatchNext* details);
// The channel the rows and the subscribe button show: the details' channel when it has an id, else
// the item's when it names one, else none.
std::optional<ChannelItem> short_channel(const VideoItem& item, const WatchNext* details);
// The view count and the date joined by " • ", either alone when the other is empty, or nothing.
std::string metadata_line(const WatchNext& details);
// The Short's public link "https://youtube.com/shorts/<id>"; none for an id that is not a real
// video id.
std::optional<std::string> share_link(std::string_view video_id);
// The details fill in what a Short's item lacks: the title, the channel's name, id and avatar.
void fill_from_details(VideoItem& item, const WatchNext& details);

}  // namespace kelvarin::ui::shorts
