#pragma once
// Putting a list of large records in a new order in place.

#include <cstdint>
#include <utility>
#include <vector>

namespace kelvarin {

// Position k of `items` receives the record that was at order[k]; records `order` does not name are
// dropped. `order` names each position at most once. Each record is moved about once, and no
// second list of records is made.
template <typename T>
void reorder_in_place(std::vector<T>& items, std::vector<uint32_t> order) {
  const size_t kept = order.size();
  if (kept < items.size()) {
    // The dropped records take the places after the kept ones, so the order names every one.
    std::vector<char> named(items.size(), 0);
    for (uint32_t from : order) named[from] = 1;
    for (size_t i = 0; i < items.size(); ++i)
      if (!named[i]) order.push_back(static_cast<uint32_t>(i));
  }
  // In a long list each record a cycle reaches is a cache miss; the records a few steps further
  // along the cycle are asked for ahead, so those misses overlap.
  constexpr int kAhead = 6;
  auto fetch = [&](size_t at) {
    const char* p = reinterpret_cast<const char*>(&items[at]);
    for (size_t b = 0; b < sizeof(T); b += 64) __builtin_prefetch(p + b);
  };
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    T held = std::move(items[i]);
    size_t at = i;
    size_t ahead = i;  // the furthest record along the cycle asked for; i once the cycle's end is
    for (int d = 0; d < kAhead && (ahead = order[ahead]) != i; ++d) fetch(ahead);
    for (;;) {
      const size_t from = order[at];
      order[at] = static_cast<uint32_t>(at);
      if (from == i) {
        items[at] = std::move(held);
        break;
      }
      if (ahead != i && (ahead = order[ahead]) != i) fetch(ahead);
      items[at] = std::move(items[from]);
      at = from;
    }
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

}  // namespace kelvarin
