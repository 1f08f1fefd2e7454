#pragma once
// The player view's panels as plain values: the settings menu's rows on each page, the statistics
// rows read from the engine, the annotations' boxes over the picture, which status panel shows
// (error message, spinner, SponsorBlock prompts), where the picture-in-picture window opens and
// whether the page's player is drawn over its slot. Texts come out translated, except the names
// the menu shows unchanged.
//
// Thread safety: pure functions (the statistics call the engine's property reads given to them).

#include "api/annotations/Annotations.h"
#include "api/services/SponsorBlock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::view {

// ---- settings menu ----

enum class MenuAction {
  None,
  OpenPage,   // arg: the page
  AudioOnly,  // flag: the shown state
  Ambient,
  Annotations,
  Loop,
  Stats,
  Screenshot,
  ExternalPlayer,
  Quality,  // number: the height
  Speed,    // value: the speed
  SpeedDown,
  SpeedUp,
  CaptionsOff,
  Caption,     // number: the track
  AudioTrack,  // text: the name
};

struct MenuRow {
  std::string id;
  std::string icon;  // empty: a check mark when checked, else an empty slot
  std::string label;
  std::string value;  // empty: no value and no chevron
  bool checked = false;
  MenuAction action = MenuAction::None;
  bool flag = false;
  uint32_t number = 0;
  double speed = 0;
  std::string text;
};

struct MenuCaption {
  std::string name;
  bool is_auto = false;
};

struct MenuInputs {
  uint32_t max_height = 0;
  double speed = 1;
  std::optional<size_t> caption_track;
  std::optional<std::string> audio_track;
  double video_width = 0, video_height = 0;
  bool audio_only = false, loop_video = false;
  size_t annotation_count = 0;
  bool has_stream = false;
  std::vector<MenuCaption> captions;
  std::string source;
  std::vector<uint32_t> quality_heights;
  std::vector<std::string> audio_track_labels;
  bool ambient_mode = false, annotations = false;
};

struct MenuPage {
  std::optional<std::string> header;  // a sub-page's translated title
  std::vector<MenuRow> rows;
  bool speed_steps = false;           // the "− 0.05" / "+ 0.05" row
  std::string speed_text;             // "1.00x"
  std::optional<std::string> footer;  // the main list's "Source: …, libmpv"
};

// The shortest decimal form without trailing zeros (1.5, 2, 0.25, 1.05).
std::string shortest_number(double value);
// "Normal" near 1, else the shortest decimal form.
std::string speed_text(double speed);
// "Audio only", "Auto", or the tier of the picture being played ("1080p").
std::string quality_value_text(bool audio_only, double video_width, double video_height);

MenuPage menu_page(const MenuInputs& in, uint8_t page);

// ---- statistics ----

struct StatRow {
  std::string label;  // translated
  std::string value;
};

struct StatsInputs {
  bool has_engine = false;
  std::optional<std::string> video_id;
  std::optional<std::string> source;  // the stream's resolver, when a stream is present
  bool audio_only = false, muted = false;
  double volume = 100, speed = 1, position = 0, duration = 0;
  std::function<std::optional<double>(std::string_view)> number;
  std::function<std::optional<std::string>(std::string_view)> text;
};

std::vector<StatRow> stats_rows(const StatsInputs& in);

// ---- annotations ----

struct AnnotationBox {
  size_t index = 0;  // in the whole list
  double x = 0, y = 0, w = 0, h = 0;
  double pad_x = 0, pad_y = 0;
  double font_px = 8;
  double radius = 0;
  uint32_t fg = 0;
  uint32_t fill = 0;
  double fill_alpha = 0;  // 0: no background
  bool highlight = false;
  uint32_t border = 0;
  double border_alpha = 0;
  std::string text;
  bool listens = false;    // hover listener (not for relative ones)
  bool clickable = false;  // has an action
};

// The visible annotations' boxes in a layer of `layer_w` × `layer_h` over a picture fitted by
// "contain" (16 × 9 while the video's size is unknown).
std::vector<AnnotationBox> annotation_boxes(const std::vector<Annotation>& list, double video_w, double video_h,
                                            double layer_w, double layer_h, double shown_position,
                                            const std::optional<std::string>& hovered);

// What a click on an annotation does. Links the program cannot open as a page are opened in the
// browser only when they are http or https addresses; anything else is dropped.
struct AnnotationClick {
  enum class Kind { Seek, Navigate, OpenExternal, PauseAndOpenExternal, Nothing } kind = Kind::Nothing;
  double seconds = 0;
  std::string address;
};
// `is_route`: whether the program opens the link as one of its pages.
AnnotationClick annotation_click(const Annotation& a, const std::function<bool(std::string_view)>& is_route);

// ---- status panels ----

// The error panel's message for the Player's error text.
std::string playback_error_message(std::string_view error_text, bool has_browser_session);

// The SponsorBlock prompt: the pending skip, else the highlight while the position is below 30 s
// and below its start.
struct SbPrompt {
  bool skip = false;  // "sb-skip", else "sb-hl"
  SkipSegment segment;
};
std::optional<SbPrompt> sponsorblock_prompt(const std::vector<SkipSegment>& segments,
                                            const std::optional<SkipSegment>& pending, double position);
// Whether that prompt may change with the position alone: the segments hold a highlight.
bool sponsorblock_prompt_follows_position(const std::vector<SkipSegment>& segments);

// ---- windows and slots ----

struct ScreenRect {
  double x = 0, y = 0, w = 0, h = 0;
};
// The picture-in-picture window's top-left corner (480 × 270, 24 px from the right and 72 px from
// the bottom edge of the primary screen; (80, 80) without one).
std::pair<double, double> pip_origin(const std::optional<ScreenRect>& primary);

// Where the page's player is drawn over its slot in one frame.
struct SlotFrame {
  bool draw = false;  // the view is drawn this frame
  bool another_frame = false;
};
// `built_w/h`: the size the host was built with (none: built without a child); `now_*`: the slot.
SlotFrame slot_frame(bool placed, std::optional<std::pair<double, double>> built, double now_w, double now_h);

}  // namespace kelvarin::ui::view
