#pragma once
// The keyed diff of two lists of rows.
//
// same_ends: the run of rows both start with and the run both end with, by whatever makes two rows
// the same (their key, or the whole row). The rows between them are the ones a list model removes
// and inserts; the others keep their delegates. A list appended to, a row removed or a row changed in
// place leaves every other row where it was.
//
//   const SameEnds ends = same_ends(old.size(), next.size(), [&](size_t i, size_t j) { return old[i].key ==
//   next[j].key; });
//   // rows [ends.head, old.size() - ends.tail) of `old` go, [ends.head, next.size() - ends.tail) of `next` come
//
// apply_keyed_diff: a list model's rows replaced by a new drawing of them, row by row by key: the rows whose key is
// gone are removed, the new ones inserted, a kept row that comes earlier than before is moved, and every kept row takes
// its new value, reported as changed when `same(old, new)` says it looks different. Removals and insertions go as runs;
// a kept row is never removed and inserted again, so its delegate (and its place on screen) stays. Keys are meant to be
// unique within a list; rows of a repeated key still end as the new drawing says.
//
//   void MyRows::apply(std::vector<Row> rows) {
//     apply_keyed_diff(*this, m_rows, std::move(rows), [](const Row& r) { return r.id; },
//                      [](const Row& a, const Row& b) { return a.label == b.label; });
//   }
//
// Thread safety: same_ends is a pure function; apply_keyed_diff runs on the model's thread.

#include <QAbstractListModel>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kelvarin::ui {

struct SameEnds {
  size_t head = 0;  // rows the same at the start
  size_t tail = 0;  // rows the same at the end, none of them among the head's

  bool operator==(const SameEnds&) const = default;
};

// `same(i, j)`: whether row i of the old list and row j of the new one are the same row.
template <class Same>
SameEnds same_ends(size_t old_count, size_t new_count, Same&& same) {
  const size_t shorter = std::min(old_count, new_count);
  SameEnds ends;
  while (ends.head < shorter && same(ends.head, ends.head)) ++ends.head;
  while (ends.tail < shorter - ends.head && same(old_count - 1 - ends.tail, new_count - 1 - ends.tail)) ++ends.tail;
  return ends;
}

namespace keyed_diff_detail {

// A list model's change notifications, which are its own (protected): the diff calls them on the
// model's behalf, between the changes it makes to the model's rows.
class Notify : public QAbstractListModel {
 public:
  static void begin_remove(QAbstractListModel& m, size_t first, size_t last) {
    (m.*&Notify::beginRemoveRows)({}, int(first), int(last));
  }
  static void end_remove(QAbstractListModel& m) { (m.*&Notify::endRemoveRows)(); }
  static void begin_insert(QAbstractListModel& m, size_t first, size_t last) {
    (m.*&Notify::beginInsertRows)({}, int(first), int(last));
  }
  static void end_insert(QAbstractListModel& m) { (m.*&Notify::endInsertRows)(); }
  // Row `from` goes to just before row `to` (to < from).
  static void begin_move(QAbstractListModel& m, size_t from, size_t to) {
    (m.*&Notify::beginMoveRows)({}, int(from), int(from), {}, int(to));
  }
  static void end_move(QAbstractListModel& m) { (m.*&Notify::endMoveRows)(); }
};

}  // namespace keyed_diff_detail

// `key_of(row)`: the row's key (hashable, ==); `same(old, next)`: whether a kept row looks the same.
template <class Row, class KeyOf, class Same>
void apply_keyed_diff(QAbstractListModel& model, std::vector<Row>& rows, std::vector<Row> next, KeyOf&& key_of,
                      Same&& same) {
  using Notify = keyed_diff_detail::Notify;
  using Key = std::decay_t<decltype(key_of(next.front()))>;
  std::vector<Key> have, want;
  have.reserve(rows.size());
  want.reserve(next.size());
  for (const Row& r : rows) have.push_back(key_of(r));
  for (const Row& r : next) want.push_back(key_of(r));

  // A kept row takes its new value, reported when it looks different.
  auto take = [&](size_t at, size_t from) {
    const bool changed = !same(rows[at], next[from]);
    rows[at] = std::move(next[from]);  // the new value, also when it looks the same
    if (changed) Q_EMIT model.dataChanged(model.index(int(at)), model.index(int(at)));
  };

  // The runs both start and end with, by key, stay in place; only the rows between are compared.
  const SameEnds ends = same_ends(have.size(), want.size(), [&](size_t i, size_t j) { return have[i] == want[j]; });
  const size_t head = ends.head, tail = ends.tail;
  for (size_t i = 0; i < head; ++i) take(i, i);

  if (head + tail < have.size() || head + tail < want.size()) {
    const size_t want_end = want.size() - tail;
    std::unordered_set<Key> wanted(want.begin() + std::ptrdiff_t(head), want.begin() + std::ptrdiff_t(want_end));
    // Rows gone, as runs from the end of the middle so the indexes ahead stay.
    size_t end = have.size() - tail;  // one past the middle's last row
    for (size_t i = end; i > head;) {
      if (wanted.contains(have[i - 1])) {
        --i;
        continue;
      }
      size_t from = i - 1;
      while (from > head && !wanted.contains(have[from - 1])) --from;
      Notify::begin_remove(model, from, i - 1);
      rows.erase(rows.begin() + std::ptrdiff_t(from), rows.begin() + std::ptrdiff_t(i));
      have.erase(have.begin() + std::ptrdiff_t(from), have.begin() + std::ptrdiff_t(i));
      Notify::end_remove(model);
      end -= i - from;
      i = from;
    }
    // The middle's kept rows, by key; then the new drawing row by row: a kept row in its place is
    // taken, one further down is moved up here, and new rows go in as runs up to the next kept one.
    const std::unordered_set<Key> kept(have.begin() + std::ptrdiff_t(head), have.begin() + std::ptrdiff_t(end));
    for (size_t i = head; i < want_end;) {
      if (i < end && have[i] == want[i]) {
        take(i, i);
        ++i;
        continue;
      }
      size_t j = end;  // where a kept row of this key is now
      if (kept.contains(want[i]))
        for (j = i + 1; j < end && have[j] != want[i];) ++j;
      if (j < end) {
        Notify::begin_move(model, j, i);
        std::rotate(rows.begin() + std::ptrdiff_t(i), rows.begin() + std::ptrdiff_t(j),
                    rows.begin() + std::ptrdiff_t(j + 1));
        std::rotate(have.begin() + std::ptrdiff_t(i), have.begin() + std::ptrdiff_t(j),
                    have.begin() + std::ptrdiff_t(j + 1));
        Notify::end_move(model);
        take(i, i);
        ++i;
        continue;
      }
      size_t run_end = i + 1;
      while (run_end < want_end && !kept.contains(want[run_end])) ++run_end;
      Notify::begin_insert(model, i, run_end - 1);
      rows.insert(rows.begin() + std::ptrdiff_t(i), std::make_move_iterator(next.begin() + std::ptrdiff_t(i)),
                  std::make_move_iterator(next.begin() + std::ptrdiff_t(run_end)));
      have.insert(have.begin() + std::ptrdiff_t(i), want.begin() + std::ptrdiff_t(i),
                  want.begin() + std::ptrdiff_t(run_end));
      Notify::end_insert(model);
      end += run_end - i;
      i = run_end;
    }
    // Rows of a key the new drawing holds fewer times than the old one are left over: they go too.
    if (end > want_end) {
      Notify::begin_remove(model, want_end, end - 1);
      rows.erase(rows.begin() + std::ptrdiff_t(want_end), rows.begin() + std::ptrdiff_t(end));
      have.erase(have.begin() + std::ptrdiff_t(want_end), have.begin() + std::ptrdiff_t(end));
      Notify::end_remove(model);
    }
  }
  for (size_t k = 0; k < tail; ++k) take(rows.size() - tail + k, next.size() - tail + k);
}

}  // namespace kelvarin::ui
