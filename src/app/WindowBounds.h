#pragma once
// The main window reopens where the user left it. Its rectangle and maximized state are kept as a
// small JSON record ({"x","y","w","h","maximized"}) in the store's key/value row "window"; at start-up
// the record becomes the window's first bounds unless it is too small (below 640 by 400) or lies on
// no connected display. Then the window gets 0.82 by 0.85 of the primary display, at most 1600 by
// 1000, centred on it. A full-screen window is recorded as not maximized.
//
// Thread safety: pure functions.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvarin::app {

// Logical pixels, as the window system reports them.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

struct WindowBounds {
  Rect rect;  // for a maximized window, the rectangle it returns to
  bool maximized = false;
  bool operator==(const WindowBounds&) const = default;
};

// The record for a window's restore rectangle; non-finite numbers are written as null.
std::string window_geometry_record(const Rect& rect, bool maximized);

// The first bounds of the main window from the stored record (none: no row), the connected displays
// and the primary display (none: no display known).
WindowBounds restore_window_geometry(std::optional<std::string_view> record, std::span<const Rect> displays,
                                     std::optional<Rect> primary);

// Whether two rectangles share some area (touching edges do not count).
bool overlaps(const Rect& a, const Rect& b);

}  // namespace kelvarin::app
