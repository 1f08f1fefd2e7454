/*
 * Keeps upstream addresses under numeric ids in a hash map, with a list that orders the ids by
 * last use. Each entry holds its own position in the list, so a lookup moves it to the front
 * without a search.
 */
#include "player/proxy/ProxyRegistry.h"

#include "core/Decimal.h"

namespace kelvarin::proxy {

uint64_t ProxyRegistry::register_stream(std::string url, std::optional<uint64_t> length, std::string kind) {
  uint64_t id = m_counter.fetch_add(1) + 1;
  std::lock_guard lock(m_mutex);
  // The test comes before the insertion, so the map can reach limit + 1. With the defaults, a
  // registration that finds 20,001 entries cuts them to 10,000 and then adds its own.
  if (m_entries.size() > m_limit) {
    while (m_entries.size() > m_keep && !m_recency.empty()) {
      m_entries.erase(m_recency.back());
      m_recency.pop_back();
    }
  }
  m_recency.push_front(id);
  m_entries.emplace(id, Entry{ProxyTarget{length, std::move(url), std::move(kind)}, m_recency.begin()});
  return id;
}

std::optional<ProxyTarget> ProxyRegistry::lookup(uint64_t id) {
  std::lock_guard lock(m_mutex);
  auto it = m_entries.find(id);
  if (it == m_entries.end()) return std::nullopt;
  // splice relinks the node without copying it, so the stored iterator stays valid.
  m_recency.splice(m_recency.begin(), m_recency, it->second.recency);
  return it->second.target;
}

std::optional<std::string> ProxyRegistry::lookup_url(std::string_view route_text) {
  auto id = parse_u64(route_text.substr(0, route_text.find_first_of(".?")));
  if (!id) return std::nullopt;
  auto target = lookup(*id);
  if (!target) return std::nullopt;
  return std::move(target->url);
}

void ProxyRegistry::set_length(uint64_t id, uint64_t length) {
  std::lock_guard lock(m_mutex);
  if (auto it = m_entries.find(id); it != m_entries.end()) it->second.target.length = length;
}

size_t ProxyRegistry::size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

}  // namespace kelvarin::proxy
