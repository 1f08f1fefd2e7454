#pragma once
// A list's geometry as its view reports it, and the rule by which a page's list asks for
// more: near its end, or not filling its view.
//
// Thread safety: pure functions.

namespace kelvarin::ui {

struct ListGeometry {
  double content_height = 0;
  double viewport_height = 0;
  double scroll_y = 0;  // px from the top
};

// Content taller than the viewport scrolled to within `distance` px of its end, or content that
// fits the viewport (the kit's near_list_end); never before the viewport was laid out (its height
// is 0).
bool near_end(const ListGeometry& g, double distance);

}  // namespace kelvarin::ui
