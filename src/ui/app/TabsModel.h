#pragma once
// The tab strip's rows: one per tab in strip order, with its id (the element key "tab" + id), its
// caption and whether it is the shown tab.
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <vector>

namespace kelvarin::ui {

class TabsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the shell's tab list")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { TabIdRole = Qt::UserRole + 1, TitleRole, ActiveRole, RouteKindRole };

  struct Row {
    uint64_t id = 0;
    QString title;
    bool active = false;
    int route_kind = 0;
    bool operator==(const Row&) const = default;
  };

  explicit TabsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // Replaces the rows: a change of the tab set resets the model, a change of captions or of the
  // shown tab only updates the rows.
  void set_rows(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return m_rows; }
  int count() const { return static_cast<int>(m_rows.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<Row> m_rows;
};

}  // namespace kelvarin::ui
