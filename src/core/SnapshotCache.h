#pragma once
// One value made from the latest snapshot it was handed, made again only when a snapshot is another
// one: a reader that asks at every event builds its small copy once per snapshot.
//
// Thread safety: get() may be called from any thread; `make` runs under the cache's lock.

#include <memory>
#include <mutex>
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

}  // namespace kelvarin
