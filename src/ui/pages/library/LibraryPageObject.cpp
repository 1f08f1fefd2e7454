#include "ui/pages/library/LibraryPageObject.h"

namespace kelvarin::ui::library {

void LibraryPageObject::setLayout(double width, double rem) {
  if (width == m_width && rem == m_rem) return;
  m_width = width;
  m_rem = rem > 0 ? rem : 16;
  request_draw();
}

void LibraryPageObject::listMoved(double contentHeight, double height, double scrollY) {
  m_geometry = ListGeometry{contentHeight, height, scrollY};
  if (m_draw.pending()) return;  // the rows about to be drawn may change it: tested after them
  list_moved(*m_geometry);
}

void LibraryPageObject::draw_now() {
  const uint64_t before = m_rows.revision();
  draw();
  // Rows that changed move the list, which reports anew; otherwise the last report still holds.
  if (m_rows.revision() == before && m_geometry) list_moved(*m_geometry);
}

void LibraryPageObject::refresh() {
  request_draw();
  PageObject::refresh();
}

}  // namespace kelvarin::ui::library
