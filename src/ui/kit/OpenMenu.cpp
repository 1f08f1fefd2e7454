/*
 * Keeps the entries, anchor and open flag of a single menu and serves the entries to QML as rows.
 * Opening and closing swap the whole list inside a model reset and then signal the properties. A
 * pick goes through the same close before it runs anything.
 */
#include "ui/kit/OpenMenu.h"

#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"

namespace kelvarin::ui {

OpenMenu* OpenMenu::create(QQmlEngine* engine, QJSEngine*) { return UiKit::expose(&UiContext::of(engine).menu()); }

void OpenMenu::open(double x, double y, std::vector<ContextMenuItem> items) {
  beginResetModel();
  m_items = std::move(items);
  m_x = x;
  m_y = y;
  m_open = true;
  endResetModel();
  Q_EMIT changed();
}

void OpenMenu::close() {
  if (!m_open) return;
  beginResetModel();
  m_items.clear();
  m_open = false;
  endResetModel();
  Q_EMIT changed();
}

void OpenMenu::pick(int index) {
  if (!m_open || index < 0 || static_cast<size_t>(index) >= m_items.size()) return;
  // The shared pointer is copied out because close() clears m_items, and the handler may itself
  // open another menu, which replaces them again.
  auto handler = m_items[static_cast<size_t>(index)].handler;
  close();
  if (handler && *handler) (*handler)();
}

int OpenMenu::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant OpenMenu::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= m_items.size()) return {};
  const auto& item = m_items[static_cast<size_t>(index.row())];
  if (role == LabelRole) return QString::fromStdString(item.label);
  if (role == IconRole) return QString::fromStdString(item.icon);
  return {};
}

QHash<int, QByteArray> OpenMenu::roleNames() const { return {{LabelRole, "label"}, {IconRole, "icon"}}; }

}  // namespace kelvarin::ui
