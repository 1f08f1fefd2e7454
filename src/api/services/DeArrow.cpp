/*
 * Answers from the cache when it can and otherwise asks the DeArrow server, storing whatever comes
 * of it. The request names a hash prefix and not the id, so read_branding has to pick the wanted
 * video out of the answer by its key. choose_title and choose_thumbnail then each reduce a list of
 * submissions to at most one value. The cache locks inside each call, so fetch_branding holds no
 * lock between its lookup and its store.
 */
#include "api/services/DeArrow.h"

#include "api/http/Http.h"
#include "api/services/JsonNumbers.h"
#include "api/services/SponsorBlock.h"
#include "core/Endpoints.h"
#include "core/Text.h"

#include <fmt/format.h>

#include <algorithm>

namespace kelvarin {
namespace {

using services_detail::json_number;

bool is_true(JsonView v) { return v.boolean().value_or(false); }

// The first acceptable entry wins, so the order of the answer is the ranking. An entry that is no
// object, or an accepted one without a string title, ends the search with nothing; later entries
// are not tried.
std::optional<std::string> choose_title(JsonView titles) {
  if (!titles.is_array()) return std::nullopt;
  for (JsonView t : titles.elements()) {
    if (!t.is_object()) return std::nullopt;
    if (is_true(t["original"])) continue;
    if (!is_true(t["locked"])) {
      // Only an unlocked entry with a negative whole vote count is passed over: -1 is skipped,
      // while 0 or a missing count is accepted.
      auto votes = t["votes"].int64();
      if (t["votes"].is_integer() && votes && *votes < 0) continue;
    }
    auto text = t["title"].string();
    if (!text) return std::nullopt;
    std::string cleaned(*text);
    cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), '>'), cleaned.end());
    // Trimming comes after the removal, so "> Title" loses the space left behind too.
    return std::string(trim_unicode(cleaned));
  }
  return std::nullopt;
}

// Unlike titles, votes and locks play no part here: the first entry not marked original decides,
// even when its timestamp is no number and the result is nothing.
std::optional<double> choose_thumbnail(JsonView thumbnails) {
  if (!thumbnails.is_array()) return std::nullopt;
  for (JsonView t : thumbnails.elements()) {
    if (!t.is_object()) return std::nullopt;
    if (is_true(t["original"])) continue;
    return json_number(t["timestamp"]);
  }
  return std::nullopt;
}

BrandingEntry read_branding(const Result<JsonDocument>& answer, std::string_view video_id) {
  if (!answer.ok()) return {};
  JsonView root = answer->root();
  if (!root.is_object()) return {};
  JsonView member = root[video_id];
  if (!member.present()) return {};
  Branding b;
  // A member of another kind still gives a Branding with both fields empty, which differs from the
  // entry without one returned above.
  if (member.is_object()) {
    b.title = choose_title(member["titles"]);
    b.thumbnail_timestamp = choose_thumbnail(member["thumbnails"]);
  }
  return BrandingEntry{std::move(b)};
}

}  // namespace

std::optional<BrandingEntry> BrandingCache::get(std::string_view video_id) const {
  std::lock_guard lock(m_mutex);
  auto it = m_entries.find(video_id);
  if (it == m_entries.end()) return std::nullopt;
  return it->second;
}

void BrandingCache::put(std::string_view video_id, BrandingEntry entry) {
  std::lock_guard lock(m_mutex);
  // The size test comes before the lookup, since clearing would invalidate the iterator. Replacing
  // an id already held in a full map therefore clears it as well.
  if (m_entries.size() >= kBrandingCacheLimit) m_entries.clear();
  auto it = m_entries.find(video_id);
  if (it != m_entries.end()) {
    it->second = std::move(entry);
  } else {
    m_entries.emplace(std::string(video_id), std::move(entry));
  }
}

size_t BrandingCache::size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

BrandingCache& branding_cache() {
  // Never deleted, so threads still running at process exit cannot meet a destroyed cache.
  static auto* cache = new BrandingCache();
  return *cache;
}

std::optional<BrandingEntry> branding_cache_get(std::string_view video_id) { return branding_cache().get(video_id); }

BrandingEntry fetch_branding(std::string_view video_id, BrandingCache& cache) {
  if (auto cached = cache.get(video_id)) return *cached;
  std::string url = fmt::format("{}/api/branding/{}", endpoints()->dearrow_api, hash_prefix(video_id));
  BrandingEntry entry = read_branding(http_get_json(url), video_id);
  cache.put(video_id, entry);
  return entry;
}

}  // namespace kelvarin
