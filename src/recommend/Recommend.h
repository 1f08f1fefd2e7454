#pragma once
// A personal list of videos without any account: the related videos of a few recently watched ones and
// the results of a few recent searches, interleaved, with everything already watched left out.
//
// A result is reused for 20 minutes while the watch history's fingerprint (the sum of the watch times
// of its 3 newest rows) stays the same, so returning to Home does not repeat up to 11 requests.
//
// Threads: build_recommendations blocks (store reads and network) and runs on a worker thread; it
// starts one short-lived thread per seed and per query and joins them all before merging. The cache
// lock is held only to compare and copy or to store, never across the reads or the fetches; two builds
// may run at once and the one that stores last wins.

#include "api/innertube/InnerTube.h"
#include "core/Clock.h"
#include "model/Items.h"
#include "store/Records.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kelvarin {

class Store;

// A uniformly chosen number in [0, bound), bound > 0, from the calling thread's own generator
// (seeded from the system's strong randomness).
uint64_t thread_random_below(uint64_t bound);

// Where a build reads and fetches. Each function must be callable from several threads at once.
struct RecommendSources {
  // The newest history rows, newest first, at most `limit`.
  std::function<std::vector<HistoryEntry>(int64_t limit)> history;
  // The newest stored searches beginning with `prefix`, at most `limit`.
  std::function<std::vector<std::string>(std::string_view prefix, int64_t limit)> search_history;
  // A video's related videos, neither Shorts nor upcoming; empty on failure.
  std::function<std::vector<VideoItem>(std::string video_id)> related_videos;
  // The first videos of a search, neither Shorts nor upcoming; empty on failure.
  std::function<std::vector<VideoItem>(std::string query)> search_videos;
  // A uniformly chosen number in [0, bound), bound > 0. Empty: the current thread's generator.
  std::function<uint64_t(uint64_t bound)> random_below;
};

// The program's sources: the watch and search histories of `store`, the InnerTube related-videos and
// search jobs in `locale`, and the current thread's generator.
RecommendSources recommend_sources(Store& store, ContentLocale locale);

inline constexpr std::chrono::seconds kRecommendationLifetime{1200};
inline constexpr size_t kRecommendFixedSeeds = 6;
inline constexpr size_t kRecommendRandomSeeds = 2;
inline constexpr int64_t kRecommendHistoryRows = 400;
inline constexpr int64_t kRecommendQueries = 3;

// The last non-empty result, when it was made and for which history fingerprint.
class RecommendationCache {
 public:
  // A copy of the items when the fingerprint matches and the result is younger than the lifetime at
  // `now` (a `now` before the result counts as younger).
  std::optional<std::vector<VideoItem>> lookup(int64_t fingerprint, std::chrono::steady_clock::time_point now) const;
  void store(std::vector<VideoItem> items, int64_t fingerprint, std::chrono::steady_clock::time_point now);

 private:
  mutable std::mutex m_mutex;
  bool m_filled = false;
  std::vector<VideoItem> m_items;
  std::chrono::steady_clock::time_point m_computed_at{};
  int64_t m_fingerprint = 0;
};

// The process-wide cache, empty at start.
RecommendationCache& recommendation_cache();

// The mix (possibly empty); never fails. An empty history gives an empty list without any request;
// an empty result is not cached.
std::vector<VideoItem> build_recommendations(const RecommendSources& sources,
                                             RecommendationCache& cache = recommendation_cache(),
                                             const Clock& clock = system_clock());

// The mix from the program's own sources (recommend_sources(store, locale)) and the process-wide cache.
std::vector<VideoItem> build_recommendations(Store& store, const ContentLocale& locale);

// The history rows to start from, in history order: each channel's newest video that is not a Short.
// A row's channel is its channel id, else its channel name.
std::vector<VideoItem> collect_recommend_seeds(const std::vector<HistoryEntry>& rows);

// The ids to fetch related videos for: the first 6 seeds, then 2 (1 when only 7 exist) distinct seeds
// picked at random among the rest, in pick order.
std::vector<std::string> choose_recommend_seed_ids(const std::vector<VideoItem>& seeds,
                                                   const std::function<uint64_t(uint64_t)>& random_below);

// One list per seed id, then one per query, in that order, fetched on parallel threads. A fetch that
// ends by an unexpected failure gives an empty list.
std::vector<std::vector<VideoItem>> fetch_recommend_candidates(const std::vector<std::string>& seed_ids,
                                                               const std::vector<std::string>& queries,
                                                               const RecommendSources& sources);

// Interleaves the lists two items at a time each pass, skipping ids in `seen` and adding every kept id
// to it, until no list has items left.
std::vector<VideoItem> merge_recommendations(const std::vector<std::vector<VideoItem>>& lists,
                                             std::unordered_set<std::string> seen);

}  // namespace kelvarin
