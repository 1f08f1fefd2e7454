/*
 * Decides what the player's controls show and how clicks act, without drawing anything. Most
 * functions are plain calculations on their arguments, and the current time is passed in rather
 * than read from a clock. control_bar() and seek_bar() each gather a full description of their bar
 * from the smaller rules here. Gestures is the part with memory: its menu page, hold flag and
 * timestamps carry from one event to the next, so its checks depend on their order.
 */
#include "ui/player/ViewRules.h"

#include "core/Text.h"
#include "model/Storyboard.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvarin::ui::view {

using namespace std::chrono_literals;

std::string format_time(double seconds) {
  int64_t s = 0;
  // NaN, infinities and negative times show as zero. Large values are capped before the cast,
  // since converting a double beyond the integer's range is undefined. Fractions are cut: 59.9
  // shows as 59 seconds.
  if (std::isfinite(seconds) && seconds > 0) {
    s = seconds >= 9.0e15 ? int64_t(9.0e15) : static_cast<int64_t>(seconds);
  }
  return clock_time_text(static_cast<uint64_t>(s));
}

std::chrono::milliseconds controls_hide_delay(uint64_t controls_hide_ms) {
  constexpr uint64_t kDay = 24ull * 3600 * 1000;
  // A setting of 0 still leaves the controls up for 800 ms, and the upper limit of a day keeps the
  // cast below in range.
  uint64_t ms = std::clamp<uint64_t>(controls_hide_ms, 800, kDay);
  return std::chrono::milliseconds(static_cast<int64_t>(ms));
}

bool controls_visible(bool paused, uint8_t menu_page, bool held, Instant now, Instant hide_at) {
  return paused || menu_page != kMenuClosed || held || now < hide_at;
}

OverlayShade mini_overlay_shade(bool overlay_shown, bool frame_shown, bool loading, bool error, bool hold_badge) {
  if (!overlay_shown) return {};
  // The shade goes into the picture only for a plain frame with nothing else on it, and into a
  // layer otherwise. Setting both would darken the picture twice.
  if (frame_shown && !loading && !error && !hold_badge) return {.picture = kMiniOverlayShade};
  return {.layer = kMiniOverlayShade};
}

float pointer_fraction(float x, const Bounds& b) {
  // Written as a negated comparison so that a NaN width is caught along with zero and negative
  // ones. The check on f below works the same way.
  if (!(b.w > 0)) return 0;
  float f = (x - b.x) / b.w;
  if (!(f > 0)) return 0;
  return std::min(f, 1.0f);
}

std::optional<float> seek_hover_at(float x, float y, const Bounds& bar) {
  // The strip is thin, so the pointer counts a little above and below it: for a bar at y 100 with
  // height 3, from 88 to 111. Sideways there is no margin.
  if (y >= bar.y - 12 && y <= bar.y + bar.h + 8 && x >= bar.x && x <= bar.x + bar.w) {
    return pointer_fraction(x, bar);
  }
  return std::nullopt;
}

WidthClass width_class(float w) {
  WidthClass c;
  // A width of 0 counts as neither narrow nor compact, though it gets no jump button. At 600 the
  // bar is compact and has the button without its label.
  c.narrow = w > 0 && w < 560;
  c.compact = w > 0 && w < 760;
  c.jump_button = w >= 380;
  c.jump_label = w >= 900;
  return c;
}

// Finds the first strong local peak more than 5 seconds ahead: at least 80% of the highest
// intensity there and not followed by a higher point. With 0.3, 0.7, 0.9, 1.0, 0.4 the 0.9 is
// passed over because 1.0 follows, and the 1.0 is taken.
std::optional<double> jump_ahead_target(const std::vector<HeatmapPoint>& heatmap, double position) {
  std::vector<const HeatmapPoint*> taken;
  for (const auto& p : heatmap) {
    if (p.start > position + 5) taken.push_back(&p);
  }
  if (taken.empty()) return std::nullopt;
  double c = 0;
  for (const auto* p : taken) {
    if (!std::isnan(p->intensity)) c = std::max(c, double(p->intensity));
  }
  if (!(c > 0)) return std::nullopt;
  for (size_t i = 0; i < taken.size(); ++i) {
    double e = taken[i]->intensity;
    // The last point is compared with 0, so it can be a peak too. A NaN on either side fails the
    // test below.
    double d = i + 1 < taken.size() ? double(taken[i + 1]->intensity) : 0.0;
    if (e >= 0.8 * c && d <= e) return taken[i]->start;
  }
  return std::nullopt;
}

std::optional<std::string> chapter_title_at(const std::vector<Chapter>& chapters, double time) {
  // Searching from the end finds the latest chapter already begun, provided the list is in order
  // of start. A time before the first chapter has no title.
  for (auto it = chapters.rbegin(); it != chapters.rend(); ++it) {
    if (it->start <= time) return it->title;
  }
  return std::nullopt;
}

double shade_alpha(std::string_view shade) {
  if (shade == "strong") return 0.92;
  if (shade == "light") return 0.45;
  return 0.75;
}

VolumeLook volume_look(bool muted, double volume) {
  if (muted) return {0, "volume-x"};
  VolumeLook v;
  v.level = std::clamp(volume / 100, 0.0, 1.0);
  v.icon = volume <= 0 ? "volume-x" : volume < 50 ? "volume-1" : "volume-2";
  return v;
}

ControlBar control_bar(const ControlInputs& in) {
  ControlBar bar;
  bar.width = width_class(in.bar_width);
  const bool narrow = bar.width.narrow;
  if (bar.width.compact) {
    bar.button_size = 32;
    bar.icon_size = 20;
    bar.slider_width = 40;
  }
  bar.play_icon = in.paused ? "play" : "pause";
  bar.next = in.has_next;
  bar.volume = volume_look(in.muted, in.volume);
  // Must be set before the time, which gives way to it. A 380 wide bar shows the time until the
  // volume is hovered, then the slider instead; from 400 both fit.
  bar.slider = !narrow || in.volume_hover || in.volume_drag;
  bar.time = !narrow || !bar.slider || in.bar_width >= 400;
  bar.time_shrinks = narrow;
  bar.live = in.live;
  if (!in.live) bar.time_text = format_time(in.shown_position) + " / " + format_time(in.duration);
  bar.chapter = in.chapter.has_value() && !narrow && !in.hide_chapters;
  bar.jump = !in.mini && in.jump_target.has_value() && bar.width.jump_button;
  bar.jump_label = bar.jump && bar.width.jump_label;
  bar.cc = in.captions_available;
  bar.cc_icon = in.captions_on ? "captions" : "captions-off";
  bar.shot = !narrow && !in.audio_only;
  bar.mini = !in.in_pip && !narrow;
  bar.pip = !in.in_pip && !narrow;
  bar.theater = !in.fullscreen && !in.in_pip && !narrow;
  bar.wfs = !in.in_pip && !narrow;
  bar.wfs_icon = in.window_fill ? "shrink" : "expand";
  bar.fs = !in.in_pip;
  bar.fs_icon = in.fullscreen ? "minimize" : "maximize";
  bar.play_label = in.paused ? "Play" : "Pause";
  bar.volume_label = in.muted ? "Unmute" : "Mute";
  bar.wfs_label = in.window_fill ? "Exit window fill" : "Fill the window";
  bar.fs_label = in.fullscreen ? "Exit fullscreen" : "Fullscreen";
  return bar;
}

uint32_t sponsor_category_color(std::string_view category) {
  static constexpr std::pair<std::string_view, uint32_t> kColors[] = {
      {"sponsor", 0x00D400},
      {"selfpromo", 0xFFFF00},
      {"interaction", 0xCC00FF},
      {"intro", 0x00FFFF},
      {"outro", 0x0202ED},
      {"preview", 0x008FD6},
      {"hook", 0x395699},
      {"filler", 0x7300FF},
      {"music_offtopic", 0xFF9900},
      {"poi_highlight", 0xFF1684},
      {"exclusive_access", 0x008A5C},
  };
  for (const auto& [name, color] : kColors) {
    if (name == category) return color;
  }
  return 0xAAAAAA;
}

std::vector<Segment> chapter_segments(double duration, const std::vector<Chapter>& chapters, bool hide_chapters) {
  std::vector<Segment> out;
  if (duration > 0 && !chapters.empty() && !hide_chapters) {
    for (size_t j = 0; j < chapters.size(); ++j) {
      if (!std::isfinite(chapters[j].start)) continue;
      double start = std::clamp(chapters[j].start / duration, 0.0, 1.0);
      double next = 1;
      // Chapters without a finite start are skipped here as well, so the segment before one
      // reaches to the next usable start and leaves no hole.
      for (size_t k = j + 1; k < chapters.size(); ++k) {
        if (std::isfinite(chapters[k].start)) {
          next = chapters[k].start / duration;
          break;
        }
      }
      double end = std::min(std::max(start, next), 1.0);
      // Drops empty segments, such as the first of two chapters with the same start. For a
      // duration of 100 and starts 10, 40 and 150, the third is clamped to 1 and dropped, leaving
      // 0.1 to 0.4 and 0.4 to 1.
      if (start < end) out.push_back({start, end});
    }
    // Stretches the first segment over the time before the first chapter, so the bar begins at its
    // left edge.
    if (!out.empty()) out.front().start = 0;
  }
  // Callers can count on at least one segment, even with no duration or chapters.
  if (out.empty()) out.push_back({0, 1});
  return out;
}

double segment_fill(const Segment& s, double f) {
  double width = s.end - s.start;
  if (!(width > 0)) return 0;
  // How much of this segment a bar-wide fraction covers: 0.5 in a segment from 0.4 to 0.9 gives
  // 0.2. Segments behind it come out full and those ahead empty.
  double v = (f - s.start) / width;
  if (!(v > 0)) return 0;
  return std::min(v, 1.0);
}

SeekBar seek_bar(const SeekInputs& in) {
  // Stand in for null pointers, so the references below bind without copying a list.
  static const std::vector<Chapter> kNoChapters;
  static const std::vector<SkipSegment> kNoSegments;
  static const std::vector<HeatmapPoint> kNoHeat;
  const auto& chapters = in.chapters ? *in.chapters : kNoChapters;
  const auto& segments = in.segments ? *in.segments : kNoSegments;
  const auto& heatmap = in.heatmap ? *in.heatmap : kNoHeat;

  SeekBar bar;
  const double d = in.duration;
  const bool has_duration = d > 0;
  double p = has_duration ? in.shown_position / d : 0;
  if (!std::isfinite(p)) p = 0;
  double b = has_duration ? std::min(in.cached_until / d, 1.0) : 0;
  if (!std::isfinite(b)) b = 0;
  bar.hover_active = in.seek_hover.has_value() && in.hovered && has_duration;
  const double h = in.seek_hover.value_or(0);
  bar.expanded = in.scrub.has_value() || bar.hover_active;
  bar.thickness = bar.expanded ? 5 : 3;
  bar.progress = p;

  auto segs = chapter_segments(d, chapters, in.hide_chapters);
  const bool several = segs.size() > 1;
  for (size_t i = 0; i < segs.size(); ++i) {
    SeekSegmentLook look;
    look.start = segs[i].start;
    look.end = segs[i].end;
    look.gap = several && i + 1 < segs.size();
    // The end is exclusive, so a pointer on the border between two chapters raises only the later
    // one.
    look.height = (bar.hover_active && several && segs[i].start <= h && h < segs[i].end) ? 9 : bar.thickness;
    look.buffered = segment_fill(segs[i], b);
    look.hover = bar.hover_active ? segment_fill(segs[i], h) : 0;
    look.progress = segment_fill(segs[i], p);
    bar.segments.push_back(look);
  }

  if (bar.expanded && has_duration && in.show_heatmap) {
    for (const auto& pt : heatmap) {
      if (!std::isfinite(pt.start) || !std::isfinite(pt.duration) || !std::isfinite(pt.intensity)) continue;
      bar.heat.push_back({pt.start / d, pt.duration / d, std::min(std::max(double(pt.intensity), 0.04), 1.0)});
    }
  }

  if (in.sponsorblock && has_duration && in.sb_actions) {
    for (const auto& s : segments) {
      auto it = in.sb_actions->find(s.category);
      if (it == in.sb_actions->end() || it->second == "off") continue;
      if (!std::isfinite(s.start) || !std::isfinite(s.end)) continue;
      // Short segments get a minimum width to stay visible: 2 seconds of an hour would be 0.0006
      // of the bar and is drawn as 0.004.
      bar.marks.push_back({s.start / d, std::max((s.end - s.start) / d, 0.004), sponsor_category_color(s.category)});
    }
  }

  if (bar.hover_active) {
    SeekPreview pv;
    const double hover_time = h * d;
    const SheetLayout* board = in.storyboard;
    pv.width = board ? board->frame_width * 192.0 / std::max<double>(board->frame_width, 1) : 192.0;
    if (board && board->frame_width == 0) pv.width = 0;
    double half = pv.width / 2;
    double w = in.bar_width;
    double x = (hover_time / std::max(d, 0.001)) * w;
    // Keeps the whole preview over the bar: at 192 wide on a bar of 800, its centre stays between
    // 96 and 704. On a bar narrower than the preview the inner max makes both limits equal.
    x = std::min(std::max(x, half), std::max(w - half, half));
    pv.left = x + 12 - half;
    pv.time_text = format_time(hover_time);
    if (several) pv.chapter_title = chapter_title_at(chapters, hover_time);
    if (board && in.show_storyboard) {
      Storyboard sb{board->url_template, board->frame_width, board->frame_height, board->frame_count,
                    board->columns,      board->rows,        board->interval_ms};
      if (auto frame = storyboard_frame_at(sb, hover_time, d)) {
        // The sheet and the offsets share this scale, so the offset still lands on the right
        // frame. Frames of 160 by 90 scale by 1.2 to 192 by 108, and column 3 starts at 576.
        double scale = 192.0 / std::max<double>(board->frame_width, 1);
        StoryboardLook look;
        look.url = frame->url;
        look.frame_w = board->frame_width * scale;
        look.frame_h = board->frame_height * scale;
        look.sheet_w = double(board->columns) * board->frame_width * scale;
        look.sheet_h = double(board->rows) * board->frame_height * scale;
        look.offset_x = frame->column * board->frame_width * scale;
        look.offset_y = frame->row * board->frame_height * scale;
        pv.storyboard = look;
      }
    }
    bar.preview = pv;
  }
  return bar;
}

// Twice the current speed, held between 2 and 4: 1.5 gives 3, while 0.5 gives 2 and 3 gives 4.
double hold_speed(double speed) { return std::min(4.0, std::max(2.0, 2 * speed)); }

namespace {
// Less than `limit` since `then`, or a clock that reads earlier than it.
bool within(Instant now, Instant then, std::chrono::milliseconds limit) { return now < then || now - then < limit; }
}  // namespace

// The order of checks matters: a click that ends a hold, a scrub or an open menu is used up before
// it can pause the video.
VideoClick Gestures::video_clicked(Instant now, bool mini, bool double_click_fullscreen) {
  if (hold_active) {
    hold_active = false;
    return VideoClick::Ignore;
  }
  auto started = scrub_started_at;
  // Forgotten on the first click even if it came too late to matter, so one scrub swallows at most
  // one click.
  scrub_started_at.reset();
  if (started && within(now, *started, 800ms)) return VideoClick::Ignore;
  if (menu_page != kMenuClosed) {
    menu_page = kMenuClosed;
    return VideoClick::CloseMenu;
  }
  // press_outside_menu() may have closed the menu on the press of this same click, whose release
  // must not also pause.
  if (within(now, menu_closed_at, 400ms)) {
    menu_page = kMenuClosed;
    return VideoClick::Ignore;
  }
  if (mini) return VideoClick::OpenPage;
  bool double_click = last_click_at && within(now, *last_click_at, 300ms);
  last_click_at = now;
  // The first click of a pair has already toggled pause, so toggling again on the second restores
  // the state as fullscreen changes.
  return double_click && double_click_fullscreen ? VideoClick::TogglePauseAndFullscreen : VideoClick::TogglePause;
}

void Gestures::settings_clicked(Instant now) {
  // Pressing the button with the menu open can close it through press_outside_menu() first.
  // Without the time check, the click that follows would open it again.
  if (menu_page != kMenuClosed || within(now, menu_closed_at, 400ms)) {
    menu_page = kMenuClosed;
  } else {
    menu_page = kMenuMain;
  }
}

bool Gestures::press_outside_menu(Instant now) {
  if (menu_page == kMenuClosed) return false;
  menu_page = kMenuClosed;
  menu_closed_at = now;
  return true;
}

bool Gestures::escape_menu() {
  if (menu_page == kMenuClosed) return false;
  // Steps back from a submenu to the main page, and from there closes. menu_closed_at stays
  // untouched, so a click right after it is not swallowed.
  menu_page = menu_page == kMenuMain ? kMenuClosed : kMenuMain;
  return true;
}

bool Gestures::take_press_ending_hold() {
  bool was = pressed_at.has_value();
  // The press is cleared whether or not a hold ran. hold_active is left set for video_clicked(),
  // which uses it to ignore the click that follows.
  pressed_at.reset();
  return was && hold_active;
}

}  // namespace kelvarin::ui::view
