#include "ui/pages/common/ListGeometry.h"

#include "ui/kit/ListEnd.h"

namespace kelvarin::ui {

bool near_end(const ListGeometry& g, double distance) {
  // Never before the view was laid out, whatever its content reports.
  return g.viewport_height > 0 && near_list_end(g.content_height, g.viewport_height, g.scroll_y, distance);
}

}  // namespace kelvarin::ui
