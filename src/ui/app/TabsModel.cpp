/*
 * Feeds the tab strip from whole snapshots: set_rows compares the new rows with the held ones and
 * picks the smallest notice that covers the difference, and data serves single fields by role.
 */
#include "ui/app/TabsModel.h"

namespace kelvarin::ui {

void TabsModel::set_rows(std::vector<Row> rows) {
  bool same_tabs = rows.size() == m_rows.size();
  // Ids are compared position by position, so a reordering of the same tabs also resets the model.
  for (size_t i = 0; same_tabs && i < rows.size(); ++i) same_tabs = rows[i].id == m_rows[i].id;
  if (!same_tabs) {
    int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Comes after the reset, so listeners read the new count; swapping one tab for another stays
    // silent.
    if (count() != before) Q_EMIT countChanged();
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == m_rows[i]) continue;
    m_rows[i] = std::move(rows[i]);
    QModelIndex at = index(static_cast<int>(i));
    Q_EMIT dataChanged(at, at);
  }
}

int TabsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TabsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const Row& row = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case TabIdRole: return QVariant::fromValue<qulonglong>(row.id);
    case TitleRole: return row.title;
    case ActiveRole: return row.active;
    case RouteKindRole: return row.route_kind;
    default: return {};
  }
}

QHash<int, QByteArray> TabsModel::roleNames() const {
  return {{TabIdRole, "tabId"}, {TitleRole, "title"}, {ActiveRole, "active"}, {RouteKindRole, "routeKind"}};
}

}  // namespace kelvarin::ui
