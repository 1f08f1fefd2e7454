#pragma once
// The QML singleton `OpenMenu`: the one open context menu, or none. Menu openers call open() with the
// anchor (window coordinates) and the entries; the shell draws it over the window ("ctx-menu", one
// row "mi-{index}" per entry with its icon and label) and calls pick(index) or close().
// pick() closes the menu first and then runs the entry's handler.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

struct ContextMenuItem {
  std::string label;  // translated by the caller
  std::string icon;   // icon name, e.g. "list-plus"
  std::shared_ptr<std::function<void()>> handler;

  static ContextMenuItem make(std::string label, std::string icon, std::function<void()> handler) {
    return {std::move(label), std::move(icon), std::make_shared<std::function<void()>>(std::move(handler))};
  }
  // An entry from a menu row (anything with a translated `label` and an `icon`, app/MenuRules.h).
  template <typename Row>
  static ContextMenuItem from_row(const Row& row, std::function<void()> handler) {
    return make(row.label, row.icon, std::move(handler));
  }
};

class OpenMenu final : public QAbstractListModel {
  Q_OBJECT
  QML_NAMED_ELEMENT(OpenMenu)
  QML_SINGLETON
  Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
  Q_PROPERTY(double x READ x NOTIFY changed)
  Q_PROPERTY(double y READ y NOTIFY changed)

 public:
  enum Role { LabelRole = Qt::UserRole + 1, IconRole };

  explicit OpenMenu(QObject* parent) : QAbstractListModel(parent) {}
  static OpenMenu* create(QQmlEngine*, QJSEngine*);

  void open(double x, double y, std::vector<ContextMenuItem> items);
  const std::vector<ContextMenuItem>& items() const { return m_items; }

  Q_INVOKABLE void close();
  Q_INVOKABLE void pick(int index);

  bool isOpen() const { return m_open; }
  double x() const { return m_x; }
  double y() const { return m_y; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void changed();

 private:
  bool m_open = false;
  double m_x = 0, m_y = 0;
  std::vector<ContextMenuItem> m_items;
};

}  // namespace kelvarin::ui
