/*
 * Tells whether a laid-out list is scrolled near its end; content that fits its viewport is at the
 * end.
 */
#include "ui/pages/library/ListGeometry.h"

#include <algorithm>

namespace kelvarin::ui::library {

bool near_end(const ListGeometry& g, double distance) {
  if (g.viewport_height <= 0) return false;  // not laid out yet
  const double max_offset = std::max(0.0, g.content_height - g.viewport_height);
  return max_offset == 0 || g.scroll_y >= max_offset - distance;
}

}  // namespace kelvarin::ui::library
