/*
 * Saves a Home answer as one JSON text and reads it back only if the whole text still fits the
 * present user and time. Writing stamps the items with the current feed source and clock; reading
 * checks source, age and then the items, and a single misfit rejects everything. Both sides reach
 * the store through the callbacks in HomeCacheStore, and a shared atomic flag lets just the first
 * read through.
 */
#include "ui/pages/home/HomeCache.h"

#include "api/innertube/SignedIn.h"
#include "model/Ids.h"
#include "model/ItemsJson.h"
#include "model/JsonView.h"
#include "store/Store.h"

#include <nlohmann/json.hpp>

namespace kelvarin::ui::home {

std::string_view home_feed_source(bool web_session, bool signed_in) {
  if (web_session) return "web";
  if (signed_in) return "account";
  return "local";
}

std::optional<std::vector<Item>> parse_home_cache(std::string_view text, std::string_view source, int64_t now) {
  Result<JsonDocument> doc = JsonDocument::parse(text);
  if (!doc) return std::nullopt;
  const JsonView root = doc->root();
  if (!root.is_object()) return std::nullopt;
  if (root["source"].string() != source) return std::nullopt;
  const JsonView at_value = root["at"];
  if (at_value.kind() != JsonKind::Int) return std::nullopt;
  // Exactly the maximum age still passes: with now at 1,000,000, a stamp of 740,800 is 259,200
  // seconds old and is used, while 740,799 is refused.
  const int64_t at = *at_value.int64();
  // A time in the future passes; the difference is taken without overflow.
  if (at<now&& static_cast<uint64_t>(now) - static_cast<uint64_t>(at)> static_cast<uint64_t>(kHomeCacheMaxAge))
    return std::nullopt;
  const JsonView items_value = root["items"];
  if (!items_value.is_array()) return std::nullopt;
  Result<std::vector<Item>> items = deserialize_items(items_value);
  if (!items || items->empty()) return std::nullopt;
  // Only videos have their id checked; other kinds of item pass once they have deserialized.
  for (const auto& item : *items)
    if (const VideoItem* v = as_video(item); v && !is_valid_video_id(v->id)) return std::nullopt;
  return std::move(items).value();
}

std::string home_cache_text(const std::vector<Item>& items, std::string_view source, int64_t now) {
  nlohmann::ordered_json cache = nlohmann::ordered_json::object();
  cache["source"] = std::string(source);
  cache["at"] = now;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The cap counts items of every kind, not just videos.
  for (size_t i = 0; i < items.size() && i < kHomeCacheItems; ++i) list.push_back(item_to_value(items[i]));
  cache["items"] = std::move(list);
  // The replace handler puts a replacement character where a string holds invalid UTF-8; the
  // default handler would throw. An indent of -1 keeps the text on one line.
  return cache.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

HomeCacheStore home_cache_store(Store& store, std::atomic<bool>& read, const SignedInServices& sign_ins) {
  HomeCacheStore s;
  s.get = [&store] { return store.kv_get(kHomeCacheKey); };
  // A failed write is only logged: the next Home answer writes the row again.
  s.set = [&store](const std::string& text) { (void)report_if_failed("kv_set", store.kv_set(kHomeCacheKey, text)); };
  // Evaluated at each call, so a sign-in or sign-out after this store was built is seen by the
  // next read or write.
  s.source = [&sign_ins] { return home_feed_source(sign_ins.session_connected(), sign_ins.account_signed_in()); };
  s.tried = &read;
  return s;
}

std::optional<std::vector<Item>> read_home_cache(const HomeCacheStore& store) {
  // The exchange sets the flag before the row is looked at, so a missing or unusable row also uses
  // up the run's one attempt. Without a flag, reads are not limited.
  if (store.tried && store.tried->exchange(true)) return std::nullopt;
  if (!store.get || !store.source) return std::nullopt;
  const std::optional<std::string> text = store.get();
  if (!text) return std::nullopt;
  return parse_home_cache(*text, store.source(), store.clock->unix_seconds());
}

void write_home_cache(const HomeCacheStore& store, const std::vector<Item>& items) {
  // An empty answer leaves the earlier row in place, so it can't wipe out a usable first screen.
  if (items.empty() || !store.set || !store.source) return;
  store.set(home_cache_text(items, store.source(), store.clock->unix_seconds()));
}

}  // namespace kelvarin::ui::home
