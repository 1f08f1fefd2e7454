#pragma once
// The bookkeeping of the image cache, as plain C++ (the Qt side, ImageCache.h, fetches and draws).
//
// Entries are keyed by a 64-bit hash of the image address. The first load of an address creates a
// pending entry (and asks its caller to start the fetch), or a failed one when the address may not
// be fetched; pending loads record the asking view once, and completing the fetch hands back the
// views to notify. A load that finds an image stamps the entry with the navigation `epoch` and the
// `use_clock`; the first such load counts the image's weight (4 × width × height × frames) into the
// total the trim reads.
//
// Trimming (after every navigation, on the cache's `epoch`):
//   - failed entries not used since the previous navigation are dropped, so an image that failed
//     during a short outage is fetched again on the next page;
//   - images not drawn during the latest 40 navigations are dropped, whatever the total: no page
//     the shell still keeps for back (at most 40) was shown before that, so what they hold is an
//     image no restore needs (a page shown again later fetches it anew);
//   - above 160 MiB in all, entries not used since the latest navigation go, oldest navigation and
//     least recently used first, until at most 120 MiB are held.
// A hard ceiling of 320 MiB also holds between navigations (an endless scroll never navigates):
// beyond it the least recently drawn entries go, whatever their navigation. The ceiling counts every
// image held from the moment it arrives, also one whose view went away before it came (a fast scroll
// leaves many of those) and which no load has counted yet.
//
// Thread safety: none; the UI thread owns it.

#include "core/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin::ui {

inline constexpr uint64_t kTrimTrigger = 167'772'160;  // 160 MiB
inline constexpr uint64_t kTrimTarget = 125'829'120;   // 120 MiB
inline constexpr uint64_t kHardCeiling = 2 * kTrimTrigger;
// As many navigations as the shell's back stack keeps pages.
inline constexpr uint64_t kNavigationsKept = 40;

class ImageCacheCore {
 public:
  enum class State { Pending, Ready, Failed };

  struct Answer {
    State state = State::Pending;
    std::shared_ptr<const void> image;   // Ready
    std::shared_ptr<const Error> error;  // Failed
    bool start_fetch = false;            // a new entry: the caller starts its fetch with `ticket`
    uint64_t ticket = 0;
  };

  // The weight of an image, asked once per entry (when it arrives).
  using Weigh = std::function<uint64_t(const void* image)>;
  explicit ImageCacheCore(Weigh weigh) : m_weigh(std::move(weigh)) {}

  // `refusal`: for a new entry whose address may not be fetched, the error it fails with.
  Answer load(uint64_t key, uint64_t view, std::optional<Error> refusal = std::nullopt);

  // The outcome of a fetch started for (key, ticket); returns the views to notify. An outcome for an
  // entry that was evicted (or replaced) meanwhile is dropped.
  std::vector<uint64_t> complete(uint64_t key, uint64_t ticket, Result<std::shared_ptr<const void>> outcome);

  // Starts a navigation: loads from now on carry the new epoch.
  void next_epoch() { ++m_epoch; }
  // Returns the keys removed (their fetches are abandoned with them).
  std::vector<uint64_t> trim();

  // Whether the entry of (key, ticket) still exists (a fetch that nobody waits for can be skipped).
  bool wanted(uint64_t key, uint64_t ticket) const;

  uint64_t epoch() const { return m_epoch; }
  uint64_t use_clock() const { return m_use_clock; }
  uint64_t total_bytes() const { return m_total; }
  // Every image held, drawn or not (what the hard ceiling limits).
  uint64_t held_bytes() const { return m_held; }
  size_t size() const { return m_entries.size(); }

  struct Held {
    uint64_t key;
    uint64_t bytes;
    const void* image;
  };
  // Every entry that holds an image, for the statistics line.
  std::vector<Held> held_images() const;

 private:
  struct Entry {
    State state = State::Pending;
    std::shared_ptr<const void> image;
    std::shared_ptr<const Error> error;
    std::set<uint64_t> waiting;
    uint64_t ticket = 0;
    uint64_t last_epoch = 0;
    uint64_t last_use = 0;
    uint64_t bytes = 0;    // the image's weight, from its arrival
    bool weighed = false;  // counted into m_total (by the first load that found it)
  };

  void remove(uint64_t key);
  void enforce_ceiling(uint64_t keep);

  Weigh m_weigh;
  std::unordered_map<uint64_t, Entry> m_entries;
  uint64_t m_epoch = 0;
  uint64_t m_use_clock = 0;
  uint64_t m_total = 0;
  uint64_t m_held = 0;
  uint64_t m_next_ticket = 0;
};

// The statistics line: "images={} decoded={}MB largest=[...]" with the five largest images as
// "Size { W px (device) × H px (device) }", then a line feed.
struct ImageStat {
  uint64_t bytes;
  int width;
  int height;
};
std::string image_stats_line(std::vector<ImageStat> stats);

}  // namespace kelvarin::ui
