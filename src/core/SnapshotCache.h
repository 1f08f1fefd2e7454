#pragma once
// One value made from the latest snapshot it was handed, made again only when a snapshot is another
// one: a reader that asks at every event builds its small copy once per snapshot. A SnapshotReader
// is such a read of one service's settings struct, which copies of the service share.
//
// Thread safety: get() may be called from any thread; `make` runs under the cache's lock. A reader
// over a source is as safe as its source; one of a function, as safe as the function.

#include "core/Log.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace kelvarin {

template <typename Snapshot, typename Made>
class SnapshotCache {
 public:
  template <typename Make>
  std::shared_ptr<const Made> get(std::shared_ptr<const Snapshot> now, Make&& make) {
    std::lock_guard guard(m_lock);
    if (!m_made || now != m_snapshot) {
      m_made = std::make_shared<const Made>(make(*now));
      m_snapshot = std::move(now);  // held, so that no later snapshot takes its address
    }
    return m_made;
  }

 private:
  std::mutex m_lock;
  std::shared_ptr<const Snapshot> m_snapshot;
  std::shared_ptr<const Made> m_made;
};

template <typename Made>
class SnapshotReader {
 public:
  using Read = std::function<std::shared_ptr<const Made>()>;

  // Reads nothing: see read().
  SnapshotReader() = default;
  explicit SnapshotReader(Read read) : m_read(std::move(read)) {}

  // Over `current`, which gives the latest snapshot at each call; `make` runs once per snapshot,
  // for this reader and its copies together.
  template <typename Current, typename Snapshot>
  static SnapshotReader over(Current current, Made (*make)(const Snapshot&)) {
    auto cache = std::make_shared<SnapshotCache<Snapshot, Made>>();
    return SnapshotReader([current = std::move(current), cache, make] { return cache->get(current(), make); });
  }

  explicit operator bool() const { return static_cast<bool>(m_read); }

  // The struct of the latest snapshot. A service left without its settings would act on values
  // nobody chose: reading a reader of nothing logs `missing` under `category` and ends the process.
  std::shared_ptr<const Made> read(std::string_view category, std::string_view missing) const {
    if (!m_read) {
      write_log(LogLevel::Error, category, missing);
      std::abort();
    }
    return m_read();
  }

 private:
  Read m_read;
};

}  // namespace kelvarin
