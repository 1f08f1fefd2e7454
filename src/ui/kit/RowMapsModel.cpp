/*
 * Brings a list of keyed rows to a new state with few model signals, in two forms: one compares
 * whole maps, the other compares versions and asks for maps on demand. Both match keys from the
 * two ends, replace the run between them with one removal and one insertion, and report kept rows
 * with new content through dataChanged.
 */
#include "ui/kit/RowMapsModel.h"

#include "ui/kit/KeyedDiff.h"

#include <iterator>

namespace kelvarin::ui {

QString RowMapsModel::id_key(const QVariantMap& row) { return row.value(QStringLiteral("id")).toString(); }

void RowMapsModel::update(const QVariantList& rows) {
  std::vector<Row> next;
  next.reserve(size_t(rows.size()));
  for (const QVariant& r : rows) {
    QVariantMap map = r.toMap();
    // Braced initialisers are evaluated left to right, so the key is read from the map before the
    // map is moved away.
    next.push_back({m_key_of(map), std::move(map)});
  }
  // The unchanged run at the start and at the end, by key.
  const size_t old_n = m_rows.size(), new_n = next.size();
  const SameEnds ends = same_ends(old_n, new_n, [&](size_t i, size_t j) { return m_rows[i].key == next[j].key; });
  const size_t head = ends.head, tail = ends.tail;

  // Kept rows whose data changed: reported in place, as runs.
  auto report_changed = [&](size_t old_at, size_t new_at, size_t count) {
    size_t run = 0;
    // One step past the last row, so that a run reaching the end is reported too. With rows 1 and
    // 2 of five changed, i = 3 finds run = 2 and last = 2, and reports rows 1 to 2.
    for (size_t i = 0; i <= count; ++i) {
      bool changed = i < count && m_rows[old_at + i].data != next[new_at + i].data;
      if (changed) {
        m_rows[old_at + i].data = std::move(next[new_at + i].data);
        ++run;
        continue;
      }
      if (run) {
        const int last = int(old_at + i - 1);
        Q_EMIT dataChanged(index(last - int(run) + 1), index(last), {RowDataRole});
        run = 0;
      }
    }
  };
  report_changed(0, 0, head);

  // Unsigned arithmetic: head and tail must not overlap in either list. Old keys A B C D against
  // new A X D give head 1 and tail 1, so rows 1 to 2 go and one row comes in at 1.
  const size_t old_mid = old_n - head - tail, new_mid = new_n - head - tail;
  if (old_mid > 0) {
    beginRemoveRows({}, int(head), int(head + old_mid - 1));
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(head), m_rows.begin() + std::ptrdiff_t(head + old_mid));
    endRemoveRows();
  }
  if (new_mid > 0) {
    beginInsertRows({}, int(head), int(head + new_mid - 1));
    m_rows.insert(m_rows.begin() + std::ptrdiff_t(head), std::make_move_iterator(next.begin() + std::ptrdiff_t(head)),
                  std::make_move_iterator(next.begin() + std::ptrdiff_t(head + new_mid)));
    endInsertRows();
  }
  // Only now do the tail rows have the same index in both lists; the insertion moved from the
  // middle of `next` alone, so its tail is still intact.
  report_changed(head + new_mid, head + new_mid, tail);
  if (old_n != new_n) Q_EMIT countChanged();
}

void RowMapsModel::update(const std::vector<RowKey>& keys, const std::function<QVariantMap(size_t index)>& row_at) {
  const size_t old_n = m_rows.size(), new_n = keys.size();
  const SameEnds ends = same_ends(old_n, new_n, [&](size_t i, size_t j) { return m_rows[i].key == keys[j].key; });
  const size_t old_mid = old_n - ends.head - ends.tail, new_mid = new_n - ends.head - ends.tail;
  const auto at = m_rows.begin() + std::ptrdiff_t(ends.head);
  if (old_mid > 0) {
    beginRemoveRows({}, int(ends.head), int(ends.head + old_mid - 1));
    m_rows.erase(at, at + std::ptrdiff_t(old_mid));
    endRemoveRows();
  }
  if (new_mid > 0) {
    // The maps are made before beginInsertRows, so the caller's row_at runs while the model still
    // matches what its views were told.
    std::vector<Row> made;
    made.reserve(new_mid);
    for (size_t i = ends.head; i < ends.head + new_mid; ++i) made.push_back({keys[i].key, row_at(i), keys[i].version});
    beginInsertRows({}, int(ends.head), int(ends.head + new_mid - 1));
    m_rows.insert(m_rows.begin() + std::ptrdiff_t(ends.head), std::make_move_iterator(made.begin()),
                  std::make_move_iterator(made.end()));
    endInsertRows();
  }
  // The kept rows, now at the same places as their keys: each of a new version made again and
  // reported in place.
  auto remake = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      // An equal version skips row_at altogether, so a caller must change the version whenever the
      // row's map changes.
      if (m_rows[i].version == keys[i].version) continue;
      m_rows[i].data = row_at(i);
      m_rows[i].version = keys[i].version;
      Q_EMIT dataChanged(index(int(i)), index(int(i)), {RowDataRole});
    }
  };
  remake(0, ends.head);
  remake(ends.head + new_mid, new_n);
  if (old_n != new_n) Q_EMIT countChanged();
}

QVariantMap RowMapsModel::row(int index) const {
  return index >= 0 && size_t(index) < m_rows.size() ? m_rows[size_t(index)].data : QVariantMap();
}

int RowMapsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant RowMapsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_rows.size() || role != RowDataRole) return {};
  return m_rows[size_t(index.row())].data;
}

QHash<int, QByteArray> RowMapsModel::roleNames() const { return {{RowDataRole, "rowData"}}; }

}  // namespace kelvarin::ui
