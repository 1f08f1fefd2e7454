/*
 * Holds the arithmetic of the mini player's frame: fitting it to a window, its stored text, and
 * the press that moves or resizes it. press() records the pointer and the geometry, drag()
 * computes each new geometry from that record and clamps it, and release() saves the result and
 * notes whether the press was a drag, which take_click() then reads once.
 */
#include "ui/shell/MiniGeometry.h"

#include "core/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace kelvarin::shell {

namespace {

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

void append_float(std::string& out, float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);  // shortest round-trip form
  if (ec == std::errc()) out.append(buf, end);
}

}  // namespace

// A 400 wide frame at 16, 16 in a window of 300 by 400 gets w = 284 and a height of 159.75 + 52 =
// 211.75; x may then only be 8, while y stays 16.
MiniGeom clamp_mini_geometry(MiniGeom g, float window_w, float window_h) {
  const MiniGeom d;
  g = {finite_or(g.x, d.x), finite_or(g.y, d.y), finite_or(g.w, d.w)};
  window_w = finite_or(window_w, 0);
  window_h = finite_or(window_h, 0);
  float w = std::clamp(g.w, kMiniMinWidth, kMiniMaxWidth);
  w = std::max(std::min(w, window_w - 16), kMiniMinWidth);
  const float h = w * 9 / 16 + kMiniInfoHeight;
  // The upper bound is raised to kMiniEdge because std::clamp needs low <= high; in a window that
  // is too small the frame sits at 8.
  const float x = std::clamp(g.x, kMiniEdge, std::max(window_w - w - kMiniEdge, kMiniEdge));
  const float y = std::clamp(g.y, kMiniEdge, std::max(window_h - h - kMiniEdge, kMiniEdge));
  return {x, y, w};
}

MiniGeom parse_mini_geom(std::optional<std::string_view> stored) {
  if (!stored) return {};
  std::vector<float> numbers;
  std::string_view rest = *stored;
  for (;;) {
    const size_t comma = rest.find(',');
    if (auto v = parse_finite<float>(rest.substr(0, comma))) numbers.push_back(*v);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (numbers.size() != 3) return {};
  // The window is not known here, so x and y get no upper bound until the geometry is fitted.
  return {std::max(numbers[0], kMiniEdge), std::max(numbers[1], kMiniEdge),
          std::clamp(numbers[2], kMiniMinWidth, kMiniMaxWidth)};
}

std::string format_mini_geom(const MiniGeom& g) {
  const MiniGeom d;
  std::string out;
  append_float(out, finite_or(g.x, d.x));
  out += ',';
  append_float(out, finite_or(g.y, d.y));
  out += ',';
  append_float(out, finite_or(g.w, d.w));
  return out;
}

MiniPlayerState::MiniPlayerState(MiniGeom geom, std::function<void(const std::string&)> save)
    : m_geom(geom), m_save(std::move(save)) {}

void MiniPlayerState::fit(float window_w, float window_h) { m_geom = clamp_mini_geometry(m_geom, window_w, window_h); }

void MiniPlayerState::press(MiniPoint pointer, bool resize) {
  m_origin = pointer;
  m_start = m_geom;
  m_resize = resize;
  m_state = MiniDragState::Pressed;
}

bool MiniPlayerState::drag(MiniPoint pointer, bool left_held, float window_w, float window_h) {
  if (m_state == MiniDragState::Idle) return false;
  // Ends a press whose button release was not delivered here.
  if (!left_held) {
    release();
    return true;
  }
  // Measured from the press, not from the previous event, so clamping at an edge adds up no error
  // and the frame meets the pointer again on its way back.
  const float dx = pointer.x - m_origin.x;
  const float dy = pointer.y - m_origin.y;
  // Moved lasts until the release, even if the pointer returns to its origin. A movement of 3 and
  // 2 px sums to 5 and passes the threshold of 4.
  if (std::fabs(dx) + std::fabs(dy) > kMiniDragThreshold) m_state = MiniDragState::Moved;
  MiniGeom next = m_start;
  if (!m_resize) {
    // x and y count from the right and bottom edges: moving right or down makes them smaller.
    next.x = m_start.x - dx;
    next.y = m_start.y - dy;
  } else {
    // The lower-right corner stays; the upper-left one follows the pointer, the larger of the two
    // movements (the vertical one in width units) deciding the width.
    const float widest = std::clamp(window_w - m_start.x - kMiniEdge, kMiniMinWidth, kMiniMaxWidth);
    // Moving by -32, -27 gives d = -48, which outweighs -32, so a width of 400 grows to 448.
    const float d = dy * 16 / 9;
    const float change = std::fabs(d) > std::fabs(dx) ? d : dx;
    next.w = std::clamp(m_start.w - change, kMiniMinWidth, widest);
  }
  m_geom = clamp_mini_geometry(next, window_w, window_h);
  return true;
}

void MiniPlayerState::release() {
  const MiniDragState was = m_state;
  m_state = MiniDragState::Idle;
  if (was == MiniDragState::Idle) return;
  m_moved = was == MiniDragState::Moved;
  if (m_save) m_save(format_mini_geom(m_geom));
}

// Reads and clears the mark: the first click after a drag gets false, the next one true.
bool MiniPlayerState::take_click() { return !std::exchange(m_moved, false); }

}  // namespace kelvarin::shell
