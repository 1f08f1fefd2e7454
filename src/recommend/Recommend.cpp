/*
 * Builds the recommendation mix from local history and network lists. A build first compares a
 * fingerprint of the newest history rows with the cached one and, on a match, returns the stored
 * copy. Otherwise it derives seed videos and search queries from the two histories, fetches one
 * list for each on parallel threads, and merges them against the set of watched ids. Only the
 * cache is shared between builds, behind its own lock; everything else is local to the call.
 */
#include "recommend/Recommend.h"

#include "api/innertube/Jobs.h"
#include "platform/Platform.h"
#include "store/History.h"
#include "store/Store.h"

#include <algorithm>
#include <exception>
#include <random>
#include <thread>
#include <unordered_set>

namespace kelvarin {

uint64_t thread_random_below(uint64_t bound) {
  thread_local std::mt19937_64 generator = [] {
    uint64_t seed = 0;
    // Falls back to one random_device value when the system's random bytes can't be read, so a
    // generator always starts from a seed drawn at run time.
    if (!platform::random_bytes(&seed, sizeof seed).ok()) seed = std::random_device{}();
    return std::mt19937_64(seed);
  }();
  return std::uniform_int_distribution<uint64_t>(0, bound - 1)(generator);
}

namespace {

// Watch times 100, 90 and 80 give 270; a new watch at 110 pushes out the 80 and gives 300, so the
// cached result no longer matches.
int64_t history_fingerprint(const RecommendSources& sources) {
  // Watch times come from the store, imports included, so they may be anything: the sum wraps
  // rather than overflow. It only has to change when the newest rows do.
  uint64_t sum = 0;
  for (const auto& row : sources.history(3)) sum += static_cast<uint64_t>(row.watched_at);
  return static_cast<int64_t>(sum);
}

// Runs a fetch, taking an unexpected failure as an empty list.
template <typename F>
std::vector<VideoItem> guarded(const F& fetch) noexcept {
  // An exception leaving a thread's function would end the process, so it is caught here and costs
  // only this one list.
  try {
    return fetch();
  } catch (...) {
    return {};
  }
}

}  // namespace

std::optional<std::vector<VideoItem>> RecommendationCache::lookup(int64_t fingerprint,
                                                                  std::chrono::steady_clock::time_point now) const {
  std::lock_guard lock(m_mutex);
  // m_filled is checked as well because an empty history sums to 0, which is also the initial
  // m_fingerprint.
  if (!m_filled || m_fingerprint != fingerprint) return std::nullopt;
  // The limit is exclusive: a result exactly 1200 seconds old has expired.
  if (now > m_computed_at && now - m_computed_at >= kRecommendationLifetime) return std::nullopt;
  return m_items;
}

void RecommendationCache::store(std::vector<VideoItem> items, int64_t fingerprint,
                                std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(m_mutex);
  m_items = std::move(items);
  m_fingerprint = fingerprint;
  m_computed_at = now;
  m_filled = true;
}

// The functions keep a reference to the store, which must outlive them, but a copy of the locale.
// random_below stays empty, which selects the thread's own generator.
RecommendSources recommend_sources(Store& store, ContentLocale locale) {
  RecommendSources s;
  s.history = [&store](int64_t limit) {
    // A negative limit becomes 0 first; cast directly to unsigned, it would turn into a huge one.
    return list_or_report("list_history", store.list_history("", static_cast<uint64_t>(std::max<int64_t>(limit, 0))));
  };
  s.search_history = [&store](std::string_view prefix, int64_t limit) {
    return list_or_report("match_search_history", store.match_search_history(prefix, limit));
  };
  s.related_videos = [locale](std::string id) { return related_videos_job(locale, std::move(id)); };
  s.search_videos = [locale](std::string query) { return search_videos_job(locale, std::move(query)); };
  return s;
}

RecommendationCache& recommendation_cache() {
  // Never deleted, so a worker still running while the process shuts down finds a valid cache.
  static auto* cache = new RecommendationCache();
  return *cache;
}

std::vector<VideoItem> collect_recommend_seeds(const std::vector<HistoryEntry>& rows) {
  std::vector<VideoItem> seeds;
  std::unordered_set<std::string> channels;
  for (const auto& row : rows) {
    // Shorts are skipped before the channel is recorded; otherwise a channel whose newest row is a
    // Short would lose its place to it.
    if (row.video.is_short) continue;
    const std::string& key = row.video.channel_id ? *row.video.channel_id : row.video.channel_name;
    if (channels.insert(key).second) seeds.push_back(row.video);
  }
  return seeds;
}

std::vector<std::string> choose_recommend_seed_ids(const std::vector<VideoItem>& seeds,
                                                   const std::function<uint64_t(uint64_t)>& random_below) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < seeds.size() && i < kRecommendFixedSeeds; ++i) ids.push_back(seeds[i].id);
  // With six seeds or fewer nothing is left to draw from.
  if (seeds.size() <= kRecommendFixedSeeds) return ids;
  // Draw without repetition from the rest: a partial Fisher-Yates shuffle over their positions, so
  // every ordered pick of distinct seeds is equally likely.
  std::vector<size_t> rest;
  for (size_t i = kRecommendFixedSeeds; i < seeds.size(); ++i) rest.push_back(i);
  const auto draw = random_below ? random_below : thread_random_below;
  size_t picks = std::min(kRecommendRandomSeeds, rest.size());
  for (size_t k = 0; k < picks; ++k) {
    // With 10 seeds, rest is 6, 7, 8, 9. A draw of 2 from 4 swaps in seed 8, leaving 8, 7, 6, 9; a
    // draw of 2 from the remaining 3 then takes seed 9. The modulo keeps j in range even if a
    // supplied source returns too large a number.
    size_t j = k + static_cast<size_t>(draw(rest.size() - k) % (rest.size() - k));
    std::swap(rest[k], rest[j]);
    ids.push_back(seeds[rest[k]].id);
  }
  return ids;
}

std::vector<std::vector<VideoItem>> fetch_recommend_candidates(const std::vector<std::string>& seed_ids,
                                                               const std::vector<std::string>& queries,
                                                               const RecommendSources& sources) {
  std::vector<std::function<std::vector<VideoItem>()>> fetches;
  for (const auto& id : seed_ids) fetches.emplace_back([&sources, id] { return sources.related_videos(id); });
  for (const auto& q : queries) fetches.emplace_back([&sources, q] { return sources.search_videos(q); });

  // Sized before the threads start, so each writes only its own element and no lock or
  // reallocation is involved.
  std::vector<std::vector<VideoItem>> lists(fetches.size());
  {
    std::vector<std::jthread> threads;
    threads.reserve(fetches.size());
    for (size_t i = 0; i < fetches.size(); ++i) {
      try {
        threads.emplace_back([&lists, &fetches, i] { lists[i] = guarded(fetches[i]); });
      } catch (const std::system_error&) {
        // No thread to be had: fetch on this one instead.
        lists[i] = guarded(fetches[i]);
      }
    }
  }  // the jthreads join here, in the order they were started
  return lists;
}

std::vector<VideoItem> merge_recommendations(const std::vector<std::vector<VideoItem>>& lists,
                                             std::unordered_set<std::string> seen) {
  std::vector<VideoItem> out;
  // next[l] is the position of the first item of list l not yet looked at.
  std::vector<size_t> next(lists.size(), 0);
  while (true) {
    bool any = false;
    for (size_t l = 0; l < lists.size(); ++l) {
      // Lists a1 a2 a3 and b1 b2 give a1 a2 b1 b2 a3. An item already seen still uses up one of
      // the two turns, and still sets any, so a pass made only of duplicates doesn't end the
      // merge.
      for (int taken = 0; taken < 2 && next[l] < lists[l].size(); ++taken) {
        any = true;
        const VideoItem& v = lists[l][next[l]++];
        if (seen.insert(v.id).second) out.push_back(v);
      }
    }
    if (!any) return out;
  }
}

std::vector<VideoItem> build_recommendations(Store& store, const ContentLocale& locale) {
  return build_recommendations(recommend_sources(store, locale));
}

std::vector<VideoItem> build_recommendations(const RecommendSources& sources, RecommendationCache& cache,
                                             const Clock& clock) {
  // Taken before the rows are read: a watch added in between leaves the result stored under the
  // older sum, so the next build misses the cache instead of reusing it.
  const int64_t fingerprint = history_fingerprint(sources);
  if (auto cached = cache.lookup(fingerprint, clock.steady_now())) return std::move(*cached);

  std::vector<HistoryEntry> rows = sources.history(kRecommendHistoryRows);
  if (rows.empty()) return {};
  // Covers every row read, Shorts and repeated channels included, not just the seeds.
  std::unordered_set<std::string> watched;
  for (const auto& row : rows) watched.insert(row.video.id);

  std::vector<std::string> seed_ids = choose_recommend_seed_ids(collect_recommend_seeds(rows), sources.random_below);
  std::vector<std::string> queries = sources.search_history("", kRecommendQueries);
  std::vector<VideoItem> result =
      merge_recommendations(fetch_recommend_candidates(seed_ids, queries, sources), std::move(watched));
  // The clock is read again so that the lifetime starts when the fetches are done, not when the
  // build began.
  if (!result.empty()) cache.store(result, fingerprint, clock.steady_now());
  return result;
}

}  // namespace kelvarin
