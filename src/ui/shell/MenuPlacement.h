#pragma once
// Where a floating menu goes: its top-left corner at the anchor, shifted just enough to stay 8 px
// inside the window; a menu larger than that area starts at the margin.
//
// Thread safety: pure functions.

namespace kelvarin::shell {

inline constexpr float kMenuMargin = 8.0f;

// One axis: the box of `extent` anchored at `anchor` in a window of `window` pixels.
inline float place_menu_axis(float anchor, float extent, float window, float margin = kMenuMargin) {
  float pos = anchor;
  if (pos + extent > window - margin) pos = window - margin - extent;
  if (!(pos >= margin)) pos = margin;  // also a box larger than the area, or an anchor that is no number
  return pos;
}

struct MenuPoint {
  float x = 0;
  float y = 0;
  bool operator==(const MenuPoint&) const = default;
};

inline MenuPoint place_menu(MenuPoint anchor, float width, float height, float window_w, float window_h) {
  return {place_menu_axis(anchor.x, width, window_w), place_menu_axis(anchor.y, height, window_h)};
}

}  // namespace kelvarin::shell
