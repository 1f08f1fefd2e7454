#pragma once
// The player view's rules, as plain values: when the controls show and hide, the control bar's
// width classes and buttons, the seek bar's segments, fills, heat map, SponsorBlock marks and
// hover preview, the time texts, the gestures (hold for double speed, dragging the seek bar and
// the volume slider) and what a click on the video means. PlayerView (PlayerView.h) feeds them
// the Player's and the view's state and QML draws the result.
//
// Thread safety: pure functions; the gesture state belongs to its view's thread.

#include "api/innertube/WatchNext.h"
#include "api/services/SponsorBlock.h"
#include "settings/SettingsValues.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui::view {

using Instant = std::chrono::steady_clock::time_point;

// menu_page values.
inline constexpr uint8_t kMenuClosed = 255;
inline constexpr uint8_t kMenuMain = 0;
inline constexpr uint8_t kMenuQuality = 1;
inline constexpr uint8_t kMenuSpeed = 2;
inline constexpr uint8_t kMenuCaptions = 3;
inline constexpr uint8_t kMenuAudioTrack = 4;

// "m:ss", or "h:mm:ss" from one hour on; negative and not-a-number times read "0:00".
std::string format_time(double seconds);

// The controls' hide delay: the setting, at least 800 ms and at most a day.
std::chrono::milliseconds controls_hide_delay(uint64_t controls_hide_ms);

// The controls show while paused, while the settings menu is open, while held (the seek bar dragged
// or the keyboard's focus inside them) and until the hide deadline.
bool controls_visible(bool paused, uint8_t menu_page, bool held, Instant now, Instant hide_at);

// The mini player's overlay darkens what lies under it with black at this opacity.
inline constexpr double kMiniOverlayShade = 0.4;

// Where that darkening goes while the overlay shows: into the picture itself (rendered with the
// frames, so that nothing is drawn over the playing picture again on every frame) when the picture
// is all that lies under the overlay, else as a layer over everything under it (a stand-in for the
// picture, the spinner, the error panel, the hold badge). Both 0 while the overlay is hidden.
struct OverlayShade {
  double picture = 0;
  double layer = 0;
  bool operator==(const OverlayShade&) const = default;
};
OverlayShade mini_overlay_shade(bool overlay_shown, bool frame_shown, bool loading, bool error, bool hold_badge);

// A rectangle in window coordinates (logical pixels).
struct Bounds {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Bounds&) const = default;
};

// The pointer's fraction along the bounds, 0..1 (0 for an empty width).
float pointer_fraction(float x, const Bounds& bounds);
// The seek fraction when the pointer is in the band around the bar (12 px above to 8 px below).
std::optional<float> seek_hover_at(float x, float y, const Bounds& bar);

// ---- control bar ----

struct WidthClass {
  bool narrow = false;       // 0 < W < 560
  bool compact = false;      // 0 < W < 760
  bool jump_button = false;  // W >= 380
  bool jump_label = false;   // W >= 900
  bool operator==(const WidthClass&) const = default;
};
WidthClass width_class(float bar_width);

// The start of the next "most replayed" peak more than 5 s after the position.
std::optional<double> jump_ahead_target(const std::vector<HeatmapPoint>& heatmap, double position);

// The title of the last chapter starting at or before the time; none when there is none.
std::optional<std::string> chapter_title_at(const std::vector<Chapter>& chapters, double time);

// 0.92 for "strong", 0.45 for "light", 0.75 otherwise (exact, case-sensitive).
double shade_alpha(std::string_view controls_shade);

struct VolumeLook {
  double level = 0;  // 0..1
  std::string icon;
};
VolumeLook volume_look(bool muted, double volume);

struct ControlInputs {
  float bar_width = 0;  // the seek bar's width at the last layout
  bool mini = false, in_pip = false;
  bool fullscreen = false, window_fill = false;
  bool volume_hover = false, volume_drag = false;
  bool paused = true, muted = false, audio_only = false;
  double volume = 100;
  bool has_next = false;
  bool captions_available = false, captions_on = false;
  bool live = false;
  double shown_position = 0, duration = 0;
  std::optional<double> jump_target;   // from jump_ahead_target, when the setting is on
  std::optional<std::string> chapter;  // from chapter_title_at(position + 0.01)
  bool hide_chapters = false;
};

struct ControlBar {
  WidthClass width;
  int button_size = 40, icon_size = 24, slider_width = 64;
  std::string play_icon;
  bool next = false;
  VolumeLook volume;
  bool slider = false;
  bool time = false;
  bool time_shrinks = false;
  std::string time_text;  // "LIVE" is translated by the caller
  bool live = false;
  bool chapter = false;
  bool jump = false, jump_label = false;
  bool cc = false;
  std::string cc_icon;
  bool shot = false, mini = false, pip = false, theater = false, wfs = false, fs = false;
  std::string wfs_icon, fs_icon;
  // The tooltips of the buttons whose action follows the state (English; the caller translates).
  std::string_view play_label, volume_label, wfs_label, fs_label;
};
ControlBar control_bar(const ControlInputs& in);

// ---- seek bar ----

// The opaque colour of a SponsorBlock category, 0xRRGGBB (0xAAAAAA for unknown ones).
uint32_t sponsor_category_color(std::string_view category);

struct Segment {
  double start = 0, end = 1;  // fractions of the duration
  bool operator==(const Segment&) const = default;
};
// The chapter segments; at least one.
std::vector<Segment> chapter_segments(double duration, const std::vector<Chapter>& chapters, bool hide_chapters);
// How much of a segment is filled up to fraction f, 0..1.
double segment_fill(const Segment& segment, double f);

// A storyboard's sheet layout (the same fields as the stream's storyboard).
struct SheetLayout {
  std::string url_template;
  uint32_t frame_width = 0, frame_height = 0, frame_count = 0, columns = 0, rows = 0, interval_ms = 0;
};

struct SeekInputs {
  double shown_position = 0, duration = 0, cached_until = 0;
  std::optional<float> seek_hover, scrub;
  bool hovered = false;
  float bar_width = 0;
  const std::vector<Chapter>* chapters = nullptr;
  const std::vector<SkipSegment>* segments = nullptr;
  const std::vector<HeatmapPoint>* heatmap = nullptr;
  const SheetLayout* storyboard = nullptr;
  bool hide_chapters = false, show_heatmap = true, sponsorblock = true, show_storyboard = true;
  const SbActionMap* sb_actions = nullptr;
};

struct SeekSegmentLook {
  double start = 0, end = 1;
  double height = 3;
  bool gap = false;                              // 2 px right padding
  double buffered = 0, hover = 0, progress = 0;  // fills, fractions of the segment
};
struct HeatBar {
  double left = 0, width = 0, height = 0;  // fractions of the graph
};
struct SponsorMark {
  double left = 0, width = 0;
  uint32_t color = 0;
};
struct StoryboardLook {
  std::string url;
  double frame_w = 0, frame_h = 0;  // shown frame, px
  double sheet_w = 0, sheet_h = 0;  // the whole sheet drawn, px
  double offset_x = 0, offset_y = 0;
};
struct SeekPreview {
  double left = 0;  // from the control panel's left edge, px
  double width = 192;
  std::string time_text;
  std::optional<std::string> chapter_title;
  std::optional<StoryboardLook> storyboard;
};
struct SeekBar {
  bool expanded = false;
  bool hover_active = false;
  double thickness = 3;
  double progress = 0;  // the knob's fraction (not clamped)
  std::vector<SeekSegmentLook> segments;
  std::vector<HeatBar> heat;
  std::vector<SponsorMark> marks;
  std::optional<SeekPreview> preview;
};
SeekBar seek_bar(const SeekInputs& in);

// ---- gestures and clicks ----

// The playback speed while a hold lasts: twice the speed, 2 to 4.
double hold_speed(double speed);

// What a left click on the video does after the guards.
enum class VideoClick {
  Ignore,                    // the end of a hold, of a seek-bar drag, or the dismissal of the menu
  CloseMenu,                 // the menu was open: it closes
  OpenPage,                  // the mini player: the playing video's page opens
  TogglePause,               // a single click
  TogglePauseAndFullscreen,  // the second click of a double click with the setting on
};

// The gesture state a view keeps.
struct Gestures {
  uint8_t menu_page = kMenuClosed;
  Instant menu_closed_at{};
  std::optional<float> seek_hover, scrub;
  std::optional<Instant> scrub_started_at;
  std::optional<Instant> last_click_at;
  std::optional<Instant> pressed_at;
  bool hold_active = false;
  bool volume_drag = false;

  // The click on the video (updates the fields as it goes).
  VideoClick video_clicked(Instant now, bool mini, bool double_click_fullscreen);
  // The gear button: opens the main list unless open or dismissed less than 400 ms ago.
  void settings_clicked(Instant now);
  // A press anywhere outside the open menu; whether it closed it.
  bool press_outside_menu(Instant now);
  // Escape while the menu is open: a sub-page goes back to the main list, the main list closes.
  // Whether the key was taken (false with the menu closed).
  bool escape_menu();
  // Ends a press that may be a hold; whether the hold's speed must be put back.
  bool take_press_ending_hold();
};

}  // namespace kelvarin::ui::view
