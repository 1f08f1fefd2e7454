#pragma once
// The mini player's place and its press, move and resize handling.
//
// The geometry counts from the window's lower-right corner: x is the frame's distance from the
// right edge, y from the bottom edge, w its width; the frame is w * 9 / 16 (the video) plus the
// info row high, and is kept 8 px inside the window as far as the window allows. It is stored under
// the key/value key "mini_geom" as "x,y,w", each the shortest text that reads back as the same float.
//
// Thread safety: pure functions; a MiniPlayerState is owned by one thread (the UI thread).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::shell {

struct MiniGeom {
  float x = 16;
  float y = 16;
  float w = 400;
  bool operator==(const MiniGeom&) const = default;
};

inline constexpr float kMiniMinWidth = 260;
inline constexpr float kMiniMaxWidth = 960;
inline constexpr float kMiniEdge = 8;
inline constexpr float kMiniInfoHeight = 52;    // the info row, as the fit counts it
inline constexpr float kMiniDragThreshold = 4;  // Manhattan distance in px before a press is a drag

// Fits the geometry to a window of ww by wh: w within 260..960 and at most ww - 16 (never below 260);
// x within 8..max(ww - w - 8, 8); y within 8..max(wh - (w * 9 / 16 + 52) - 8, 8). A component that
// is not a finite number takes its default first.
MiniGeom clamp_mini_geometry(MiniGeom g, float window_w, float window_h);

// The stored text read back: exactly three finite numbers separated by commas (no blanks) give x and
// y raised to 8 and w within 260..960; anything else, or no text, gives 16, 16, 400.
MiniGeom parse_mini_geom(std::optional<std::string_view> stored);

// The stored form "x,y,w".
std::string format_mini_geom(const MiniGeom& g);

enum class MiniDragState { Idle, Pressed, Moved };

struct MiniPoint {
  float x = 0;
  float y = 0;
};

// The frame's geometry with the press in progress on it.
class MiniPlayerState {
 public:
  // `save` stores the "mini_geom" text at the end of each press.
  explicit MiniPlayerState(MiniGeom geom, std::function<void(const std::string&)> save = {});

  const MiniGeom& geom() const { return m_geom; }
  MiniDragState drag_state() const { return m_state; }
  bool resizing() const { return m_resize; }

  // Keeps the frame inside the window (on every layout, also while the frame is hidden).
  void fit(float window_w, float window_h);

  // The left button went down on the info row (resize false) or on a resize handle (resize true).
  void press(MiniPoint pointer, bool resize);

  // The pointer moved during a press. Without the left button held this ends the press instead.
  // Returns whether the geometry or the press changed.
  bool drag(MiniPoint pointer, bool left_held, float window_w, float window_h);

  // The left button came up (over the window or outside it): ends the press and saves the geometry,
  // also when nothing moved. Does nothing without a press.
  void release();

  // The info row was clicked: whether the click opens the video. A click that ends a drag does not;
  // either way the drag mark is used up.
  bool take_click();

 private:
  MiniGeom m_geom;
  std::function<void(const std::string&)> m_save;
  MiniDragState m_state = MiniDragState::Idle;
  bool m_resize = false;
  bool m_moved = false;  // the last press that ended had become a drag
  MiniPoint m_origin;
  MiniGeom m_start;
};

}  // namespace kelvarin::shell
