#include "ui/pages/common/PageBase.h"

namespace kelvarin::ui {

void PageBase::setLayout(double width, double rem) {
  const bool first = !m_laid_out;
  m_laid_out = true;
  if (!first && width == m_width && rem == m_rem) return;
  const double old_width = m_width;
  m_width = width;
  m_rem = rem > 0 ? rem : 16;
  layout_changed(old_width);
}

void PageBase::listMoved(double contentHeight, double height, double scrollY) {
  m_geometry = ListGeometry{contentHeight, height, scrollY};
  if (m_draw.pending()) return;  // the rows about to be drawn may change it: tested after them
  list_moved(*m_geometry);
}

void PageBase::follow_rows(QAbstractItemModel& rows) {
  auto changed = [this] { ++m_rows_revision; };
  connect(&rows, &QAbstractItemModel::rowsInserted, this, changed);
  connect(&rows, &QAbstractItemModel::rowsRemoved, this, changed);
  connect(&rows, &QAbstractItemModel::rowsMoved, this, changed);
  connect(&rows, &QAbstractItemModel::modelReset, this, changed);
  connect(&rows, &QAbstractItemModel::dataChanged, this, changed);
}

void PageBase::scroll_reset() {
  if (m_geometry) m_geometry->scroll_y = 0;
}

void PageBase::draw_now() {
  const uint64_t before = m_rows_revision;
  draw();
  // Rows that changed move the list, which reports anew; otherwise the last report still holds.
  if (m_rows_revision == before && m_geometry) list_moved(*m_geometry);
}

void PageBase::refresh() {
  request_draw();
  PageObject::refresh();
}

}  // namespace kelvarin::ui
