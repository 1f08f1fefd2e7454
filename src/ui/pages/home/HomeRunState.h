#pragma once
// What Home keeps for the whole run of the interface, across its pages and tabs: the ids of the
// videos the last mix put near the top, so a second Home tab does not show them first again, and
// whether the first screen stored by the last run was read (it is read once). The interface session
// owns the one of the run and hands it down (UiContext::home_state()); tests make their own.
//
// Thread safety: any thread (the feed's mix runs on a worker; the flag is atomic, so two Home pages
// loading at once still read the stored screen at most once).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvarin::ui::home {

// The ids of the videos that the last mix put among its first 24 entries.
class ShownFeedIds {
 public:
  std::vector<std::string> copy() const;
  void replace(std::vector<std::string> ids);

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_ids;
};

struct HomeRunState {
  // Shared with the feed jobs, which may still run when the session ends.
  std::shared_ptr<ShownFeedIds> shown = std::make_shared<ShownFeedIds>();
  std::atomic<bool> cache_read{false};
};

}  // namespace kelvarin::ui::home
