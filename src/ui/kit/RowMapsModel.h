#pragma once
// `RowMapsModel`: a list of row maps (the fields a delegate shows) as a list model with the one
// role `rowData`, for lists a page builds as a whole from its state. Each row has a key (its kind
// and id, say); when the page hands over its new rows, the rows that stay are kept: only the run
// between the unchanged first and last rows (by key) is removed and inserted, and a kept row whose
// map changed is reported as changed. A next page appended, an entry added or a filter changed: the
// rows on screen keep their delegates, and a list whose rows are the same reports nothing.
//
//   // C++ (the page):  m_queue->update(rows);            // QVariantList of QVariantMaps
//   // QML:             ListView { model: page.queue; delegate: Row { required property var rowData } }
//
// The diff is the kit's keyed one (ui/kit/KeyedDiff.h).
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvarin::ui {

class RowMapsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { RowDataRole = Qt::UserRole + 1 };
  // The key of a row map.
  using KeyOf = QString (*)(const QVariantMap& row);

  // Rows keyed by their "id" field.
  explicit RowMapsModel(QObject* parent = nullptr) : RowMapsModel(&id_key, parent) {}
  RowMapsModel(KeyOf key_of, QObject* parent = nullptr) : QAbstractListModel(parent), m_key_of(key_of) {}

  // Takes the page's rows (maps).
  void update(const QVariantList& rows);
  // A row's key and the version of its content.
  struct RowKey {
    QString key;
    uint64_t version = 0;
  };
  // Takes rows by key and version, making only the maps that are needed (`row_at(i)`: the map of
  // row i): the rows between the unchanged first and last ones (by key), and the kept rows whose
  // version moved, each reported as changed. For long lists drawn again and again (a page
  // appended below thousands of rows, a few rows of a long list changing).
  void update(const std::vector<RowKey>& keys, const std::function<QVariantMap(size_t index)>& row_at);
  void clear() { update({}); }
  int count() const { return int(m_rows.size()); }
  // The row's map; empty out of range.
  QVariantMap row(int index) const;

  static QString id_key(const QVariantMap& row);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  struct Row {
    QString key;
    QVariantMap data;
    uint64_t version = 0;
  };
  KeyOf m_key_of;
  std::vector<Row> m_rows;
};

}  // namespace kelvarin::ui
