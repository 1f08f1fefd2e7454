#pragma once
// The proxy's map from numeric ids to upstream addresses.
//
// Ids start at 1, only grow and are never reused. The map is bounded: once it holds more than
// `limit` entries, a registration first drops the least recently used ones until `keep` remain, so
// ids a player still asks for (a live playlist refreshed every few seconds) survive however many
// segments are registered after them.
//
// Thread safety: every method may be called from any thread. The id counter is an atomic and the
// map has one lock, held only for the map operation itself.

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvarin::proxy {

// Kinds besides a MIME type (which the /s/ route sends as Content-Type).
inline constexpr const char* kKindHls = "#hls";
inline constexpr const char* kKindPass = "#pass";

struct ProxyTarget {
  std::optional<uint64_t> length;  // total byte length, when known
  std::string url;
  std::string kind;  // kKindHls, kKindPass, or a MIME type
};

class ProxyRegistry {
 public:
  static constexpr size_t kDefaultLimit = 20'000;
  static constexpr size_t kDefaultKeep = 10'000;

  explicit ProxyRegistry(size_t limit = kDefaultLimit, size_t keep = kDefaultKeep) : m_limit(limit), m_keep(keep) {}

  // Stores a copy of the target under a new id and returns the id.
  uint64_t register_stream(std::string url, std::optional<uint64_t> length, std::string kind);

  // A copy of the entry, or none. A found entry counts as just used.
  std::optional<ProxyTarget> lookup(uint64_t id);

  // The entry's url for the text behind a route letter: the part before the first "." or "?" (a
  // pass-through address may carry the upstream's file extension, "12.ts"), read as an unsigned
  // decimal ("+" allowed, nothing else). None when unreadable or unknown.
  std::optional<std::string> lookup_url(std::string_view route_text);

  // Records a probed length for an existing entry; nothing when the id is gone.
  void set_length(uint64_t id, uint64_t length);

  size_t size() const;

 private:
  struct Entry {
    ProxyTarget target;
    std::list<uint64_t>::iterator recency;
  };

  const size_t m_limit;
  const size_t m_keep;
  std::atomic<uint64_t> m_counter{0};
  mutable std::mutex m_mutex;
  std::unordered_map<uint64_t, Entry> m_entries;
  std::list<uint64_t> m_recency;  // most recently used first
};

}  // namespace kelvarin::proxy
