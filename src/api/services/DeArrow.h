#pragma once
// DeArrow: crowd-sourced replacement titles and thumbnail moments, kept in a process-wide cache so
// that cards read them while rendering and never wait for the network.
//
// Every fetched id stays cached (a Branding, or "no branding" when the service had nothing or failed)
// until the cache is cleared by its size rule or the process ends; nothing is refreshed or retried.
// The size rule: before an insertion into a cache holding kBrandingCacheLimit or more entries, every
// entry is dropped at once.
//
// Threads: cache reads are cheap and may run on the UI thread; fetch_branding blocks on the network
// and runs on a worker thread. The cache lock is never held across a request; two fetches of one id
// may both request, and the one that stores last wins.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvarin {

struct Branding {
  std::optional<std::string> title;               // ">" removed, white space trimmed; may be empty
  std::optional<double> thumbnail_timestamp;      // seconds into the video

  bool operator==(const Branding&) const = default;
};

// What the cache holds for one video: its Branding, or none when the service had nothing for it.
struct BrandingEntry {
  std::optional<Branding> branding;

  bool operator==(const BrandingEntry&) const = default;
};

inline constexpr size_t kBrandingCacheLimit = 4001;

class BrandingCache {
 public:
  // The entry of a video, or nothing when the id is not cached.
  std::optional<BrandingEntry> get(std::string_view video_id) const;
  // Stores an entry under the id (replacing any), clearing the whole map first when it is full.
  void put(std::string_view video_id, BrandingEntry entry);
  size_t size() const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::mutex m_mutex;
  std::unordered_map<std::string, BrandingEntry, Hash, std::equal_to<>> m_entries;
};

// The process-wide cache, created on first use.
BrandingCache& branding_cache();

// branding_cache().get(video_id).
std::optional<BrandingEntry> branding_cache_get(std::string_view video_id);

// The cached entry when there is one (no request); otherwise asks the DeArrow server by the id's hash
// prefix, caches the answer and returns it. Every failure becomes a cached "no branding".
BrandingEntry fetch_branding(std::string_view video_id, BrandingCache& cache = branding_cache());

}  // namespace kelvarin
