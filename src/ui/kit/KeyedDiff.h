#pragma once
// The keyed diff of two lists of rows: the run of rows both start with and the run both end with,
// by whatever makes two rows the same (their key, or the whole row). The rows between them are the
// ones a list model removes and inserts; the others keep their delegates. A list appended to, a
// row removed or a row changed in place leaves every other row where it was.
//
//   const SameEnds ends = same_ends(old.size(), next.size(), [&](size_t i, size_t j) { return old[i].key ==
//   next[j].key; });
//   // rows [ends.head, old.size() - ends.tail) of `old` go, [ends.head, next.size() - ends.tail) of `next` come
//
// Thread safety: a pure function.

#include <algorithm>
#include <cstddef>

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

}  // namespace kelvarin::ui
