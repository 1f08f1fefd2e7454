/*
 * Serves a page's records to QML, either as a flat list or, through GridRows, cut into rows of
 * m_columns cards. A page changes the vector with set_items() or append_items(), and the model
 * signals these emit drive GridRows. GridRows stores a row count rather than records and slices
 * the list's items when data() is called. An append at the end keeps the rows already laid out,
 * while other changes go through reset().
 */
#include "ui/cards/CardList.h"

#include "ui/cards/GridRows.h"

#include <QVariantList>

#include <algorithm>

namespace kelvarin::ui {

QString CardItem::id() const {
  // The visitor is generic, so each type the Item variant can hold needs a string member `id`.
  return std::visit([](const auto& x) { return QString::fromStdString(x.id); }, *m_item);
}

bool CardItem::is_short() const {
  const VideoItem* v = video();
  return v && v->is_short;
}

void CardList::set_items(std::vector<Item> items) {
  beginResetModel();
  m_items = std::move(items);
  endResetModel();
  Q_EMIT countChanged();
}

namespace {

template <typename T>
std::vector<Item> as_items(const std::vector<T>& records) {
  std::vector<Item> items;
  items.reserve(records.size());
  for (const auto& r : records) items.emplace_back(r);
  return items;
}

}  // namespace

void CardList::set_videos(const std::vector<VideoItem>& videos) { set_items(as_items(videos)); }

void CardList::set_playlists(const std::vector<PlaylistItem>& playlists) { set_items(as_items(playlists)); }

void CardList::append_items(std::vector<Item> items) {
  // An empty append would announce a range whose last row lies before its first, which Qt's insert
  // calls do not allow.
  if (items.empty()) return;
  const int first = count();
  // The range is inclusive: 5 items added to 10 are announced as rows 10 to 14. It is worked out
  // before the insert, while count() is still the old size.
  beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
  m_items.insert(m_items.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  endInsertRows();
  Q_EMIT countChanged();
}

CardItem CardList::at(int index) const {
  // An index out of range gives a default card, which holds an empty video and not a null record.
  if (index < 0 || index >= count()) return {};
  return CardItem(m_items[static_cast<size_t>(index)]);
}

int CardList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant CardList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const Item& item = m_items[static_cast<size_t>(index.row())];
  switch (role) {
    // The card gets its own copy of the record, so it stays valid after the list is refilled.
    case ItemRole: return QVariant::fromValue(CardItem(item));
    case KindRole: return static_cast<int>(item.index());
    case IdRole: return CardItem(item).id();
    default: return {};
  }
}

QHash<int, QByteArray> CardList::roleNames() const {
  return {{ItemRole, "item"}, {KindRole, "kind"}, {IdRole, "itemId"}};
}

// ---- GridRows ----

void GridRows::setList(CardList* list) {
  if (list == m_list) return;
  // Dropping the old list's connections keeps its later changes from laying out rows for a list no
  // longer shown.
  if (m_list) disconnect(m_list, nullptr, this, nullptr);
  m_list = list;
  if (m_list) {
    connect(m_list, &QAbstractItemModel::modelReset, this, &GridRows::reset);
    connect(m_list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { appended(first, last); });
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, &GridRows::reset);
    connect(m_list, &QAbstractItemModel::rowsMoved, this, &GridRows::reset);
    connect(m_list, &QAbstractItemModel::dataChanged, this, &GridRows::reset);
    connect(m_list, &QObject::destroyed, this, &GridRows::reset);
  }
  reset();
  Q_EMIT listChanged();
}

void GridRows::setColumns(int columns) {
  columns = std::max(columns, 1);
  if (columns == m_columns) return;
  // Stored before reset(), because views that read the rows again go through data(), which slices
  // by m_columns.
  m_columns = columns;
  reset();
  Q_EMIT columnsChanged();
}

void GridRows::reset() {
  beginResetModel();
  m_rows = rows_for(entries());
  endResetModel();
}

void GridRows::appended(int first, int last) {
  // Anything but an append at the end lays every row out again.
  if (last + 1 != entries()) return reset();
  const int before = first;
  const int rows_before = m_rows;
  // A partly filled last row takes some of the new cards, so it has to be redrawn. With 4 columns
  // and 6 cards, adding 5 fills row 1 from 2 cards to 4 and then inserts row 2 with the remaining
  // 3.
  if (before % m_columns != 0 && rows_before > 0) {
    const QModelIndex changed = index(rows_before - 1);
    Q_EMIT dataChanged(changed, changed);
  }
  const int rows_after = rows_for(entries());
  // Cards that all fit into the last row add no row, and the dataChanged above is then the whole
  // update.
  if (rows_after > rows_before) {
    beginInsertRows({}, rows_before, rows_after - 1);
    m_rows = rows_after;
    endInsertRows();
  }
}

int GridRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant GridRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= m_rows || !m_list) return {};
  const int first = index.row() * m_columns;
  if (role == FirstRole) return first;
  if (role != ItemsRole) return {};
  QVariantList items;
  const auto& all = m_list->items();
  // The last row may be short: 11 cards in 4 columns give row 2 the cards 8 to 10.
  const int end = std::min(first + m_columns, m_list->count());
  for (int i = first; i < end; ++i) items.push_back(QVariant::fromValue(CardItem(all[static_cast<size_t>(i)])));
  return items;
}

QHash<int, QByteArray> GridRows::roleNames() const { return {{ItemsRole, "items"}, {FirstRole, "first"}}; }

}  // namespace kelvarin::ui
