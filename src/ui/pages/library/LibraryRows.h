#pragma once
// `LibraryRows`: the rows a library page's list draws (a day heading, a video row, a search, a
// channel, a grid row of cards), as one list model whose rows the page builds in plain C++. A new
// set of rows changes the model only where it differs from the last one: the rows before and after
// the change stay as they were drawn, so an appended page, a removed entry or a re-read list keeps
// the list's place on screen.
//
// Roles: `kind` (the page's own numbering), `key` (an id the row's elements are named by), `text`,
// `item` (the row's first card, a cardItem), `items` (all its cards), `number`, `flag`.
//
//   ListView { model: page.rows; delegate: Loader { required property int kind; ... } }
//
// Thread safety: UI thread only.

#include "model/Items.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvarin::ui::library {

struct LibraryRow {
  int kind = 0;
  std::string key;
  std::string text;
  std::vector<Item> items;
  int64_t number = 0;
  bool flag = false;

  bool operator==(const LibraryRow&) const = default;
};

// What replacing `before` by `after` changes: rows [first, first + removed) of `before` go and rows
// [first, first + inserted) of `after` come in their place; of those, the first min(removed,
// inserted) are the same rows drawn anew.
struct RowsDiff {
  size_t first = 0;
  size_t removed = 0;
  size_t inserted = 0;

  bool operator==(const RowsDiff&) const = default;
};
RowsDiff diff_rows(const std::vector<LibraryRow>& before, const std::vector<LibraryRow>& after);

class LibraryRows : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the library pages")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { KindRole = Qt::UserRole + 1, KeyRole, TextRole, ItemRole, ItemsRole, NumberRole, FlagRole };

  explicit LibraryRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void set_rows(std::vector<LibraryRow> rows);
  // Adds `rows` after the ones there, comparing none of those.
  void append_rows(std::span<const LibraryRow> rows);
  const std::vector<LibraryRow>& rows() const { return m_rows; }
  int count() const { return static_cast<int>(m_rows.size()); }
  // Grows with every change of the rows.
  uint64_t revision() const { return m_revision; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<LibraryRow> m_rows;
  uint64_t m_revision = 0;
};

}  // namespace kelvarin::ui::library
