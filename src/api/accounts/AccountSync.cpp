/*
 * Copies a signed-in account's watch history, searches and subscriptions into the local store.
 * Each sync fetches an answer, picks the entries out of its JSON with readers that touch neither
 * network nor store, and writes them in a store batch, returning how many were new. History and
 * subscriptions are browse requests of the TV client, history followed page by page through
 * continuation tokens; searches come from the suggestions endpoint with a freshly refreshed access
 * token. The answers' entries are given made-up times that keep their order.
 */
#include "api/accounts/AccountSync.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/TokenStore.h"
#include "api/accounts/TvClient.h"
#include "api/http/Http.h"
#include "core/Crypto.h"
#include "core/Endpoints.h"
#include "core/Url.h"
#include "core/Utf8.h"
#include "model/Counts.h"
#include "model/Ids.h"
#include "model/ItemParser.h"
#include "model/JsonHelpers.h"
#include "model/LockupParser.h"
#include "model/Unicode.h"
#include "store/History.h"
#include "store/Store.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace kelvarin::auth {

namespace {

nlohmann::ordered_json one_member(const char* key, std::string_view value) {
  nlohmann::ordered_json body;
  body[key] = value;
  return body;
}

// The kind is checked before a value is taken out, so the unwrapping cannot fail. A number written
// as a string counts as 0, like a missing member.
double number_or_zero(JsonView v) {
  switch (v.kind()) {
    case JsonKind::Int: return static_cast<double>(*v.int64());
    case JsonKind::UInt: return static_cast<double>(*v.uint());
    case JsonKind::Double: return v.element().get_double().value();
    default: return 0;
  }
}

uint64_t whole_seconds(double d) {
  // Written as a negation so that NaN, which compares false with everything, also gives 0.
  if (!(d > 0)) return 0;
  // As a double this literal is 2^64, the first value that no longer fits; converting it or
  // anything larger would be undefined behaviour.
  if (d >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(d);
}

// "params" decoded as base64, URL-safe alphabet first, then the standard one; no padding either way.
std::optional<std::string> decode_params(std::string text) {
  // The padding may arrive percent-encoded; it is turned back into "=" so that the next step can
  // strip it in either form.
  for (size_t at; (at = text.find("%3D")) != std::string::npos;) text.replace(at, 3, "=");
  for (size_t at; (at = text.find("%3d")) != std::string::npos;) text.replace(at, 3, "=");
  while (!text.empty() && text.back() == '=') text.pop_back();
  // One character left over after groups of four holds only 6 bits, less than a byte, so no valid
  // text has this length. Otherwise the padding is rebuilt: 6 characters get two "=", 7 get one.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string padded_tail(text.size() % 4 == 0 ? 0 : 4 - text.size() % 4, '=');
  if (text.find_first_of("+/") == std::string::npos) {
    std::string standard = text;
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    if (auto bytes = base64_decode(standard + padded_tail)) return bytes;
  }
  // Reached when the text has "+" or "/", or when the first decoding failed. Text mixing both
  // alphabets is refused.
  if (text.find_first_of("-_") == std::string::npos) return base64_decode(text + padded_tail);
  return std::nullopt;
}

}  // namespace

// Finds how far a video was watched, in seconds. A start time above 0 wins; otherwise the position
// is worked out from the percentage and the length: 50 percent of a 10:00 video gives 300, while
// 95 percent or more counts as the full 600. Without a length the percentage gives 0.
TileProgress read_tile_progress(JsonView tile) {
  double start = number_or_zero(tile.at_pointer("/onSelectCommand/watchEndpoint/startTimeSeconds"));
  double duration = 0;
  auto overlays = json_find_all(tile, "thumbnailOverlayTimeStatusRenderer");
  if (!overlays.empty() && overlays[0].is_object() && overlays[0]["text"]) {
    duration = static_cast<double>(parse_duration_text(text_of(overlays[0]["text"])).value_or(0));
  }
  double percent = 0;
  auto resume = json_find_all(tile, "thumbnailOverlayResumePlaybackRenderer");
  if (!resume.empty() && resume[0].is_object()) {
    JsonView p = resume[0]["percentDurationWatched"];
    if (p.kind() == JsonKind::Int || p.kind() == JsonKind::UInt || p.kind() == JsonKind::Double)
      percent = number_or_zero(p);
  }
  TileProgress out;
  out.duration = duration;
  if (start > 0) out.progress = start;
  else if (percent >= 95) out.progress = duration;
  else out.progress = percent * duration / 100;
  return out;
}

Result<uint64_t> tv_watch_history(Store& store, uint32_t pages) {
  KEL_TRY(auto answer, tv_innertube_post("browse", one_member("browseId", "FEhistory")));
  const int64_t now = accounts_clock().unix_seconds();
  uint64_t index = 0;
  uint64_t added = 0;
  if (pages == 0) return uint64_t{0};
  for (uint32_t handled = 0;;) {
    // One page's entries in one batch: one lock and one commit.
    KEL_TRY_STATUS(store.batch([&](StoreBatch& b) -> Status {
      for (JsonView tile : json_find_all(answer.root(), "tileRenderer")) {
        auto video = parse_tile_item(tile);
        if (!video) continue;
        TileProgress p = read_tile_progress(tile);
        // The length from the overlay only fills a gap; one the tile parser already found is kept.
        if (p.duration > 0 && !video->duration_secs) video->duration_secs = whole_seconds(p.duration);
        // Entries are spaced a minute apart by position: the first gets now, the fourth now minus
        // 180 seconds. The index runs on across pages, so later pages come out older. The cap
        // keeps the multiplication by 60 within int64.
        const int64_t watched_at = now - 60 * static_cast<int64_t>(std::min<uint64_t>(index, INT64_MAX / 120));
        KEL_TRY(bool is_new, b.merge_history_entry(*video, p.progress, p.duration, watched_at));
        if (is_new) ++added;
        ++index;
      }
      return ok_status();
    }));
    ItemPage page;
    // A second pass over the same answer, needed only for its continuation token.
    parse_items(answer.root(), page, accounts_clock());
    if (!page.continuation) break;
    // Checked before the next request, so 3 pages mean at most three requests, counting the one
    // before the loop.
    if (++handled >= pages) break;
    // A failure here ends the sync with an error, but the pages already committed stay in the
    // store.
    KEL_TRY(answer, tv_innertube_post("browse", one_member("continuation", *page.continuation)));
  }
  return added;
}

// Expects an array whose second element lists the searches, each a string or an array starting
// with one: ["", [["cats", 0], "dogs"]] gives cats and dogs. Any other shape gives an empty list.
std::vector<std::string> read_account_searches(JsonView answer) {
  std::vector<std::string> searches;
  if (!answer.is_array() || answer.size() < 2 || !answer[size_t(1)].is_array()) return searches;
  for (auto element : answer[size_t(1)].elements()) {
    JsonView v(element);
    if (v.is_array() && v.size() > 0) v = v[size_t(0)];
    auto text = v.string();
    // Trimming only decides whether the text is blank; the search is kept as it came.
    if (text && !trim_unicode(*text).empty()) searches.emplace_back(*text);
  }
  return searches;
}

Result<uint64_t> tv_import_search_history(Store& store, const ContentLocale& locale) {
  auto token = refresh_access_token();
  if (!token) return Error("not signed in");
  const std::string url = fmt::format("{}/complete/search?client=youtube-lr&ds=yt&xhr=t&q=&hl={}",
                                      endpoints()->suggestions, url_encode(locale.hl));
  KEL_TRY(std::string body,
          http_get_bytes(url, {{"Authorization", "Bearer " + *token}, {"User-Agent", std::string(kTvUserAgent)}}));
  KEL_TRY(auto doc, JsonDocument::parse(body));
  // Imported searches are dated from a week ago backwards, a minute apart, so they sort behind
  // those made here in the last seven days.
  const int64_t base = accounts_clock().unix_seconds() - 604'800;
  const std::vector<std::string> searches = read_account_searches(doc.root());
  uint64_t added = 0;
  KEL_TRY_STATUS(store.batch([&](StoreBatch& b) -> Status {
    int64_t i = 0;
    for (const auto& search : searches) {
      KEL_TRY(bool is_new, b.add_search_history_if_absent(search, base - 60 * i));
      if (is_new) ++added;
      ++i;
    }
    return ok_status();
  }));
  return added;
}

std::optional<std::string> subscription_tab_channel_id(JsonView tab) {
  JsonView endpoint = tab.at_pointer("/endpoint/browseEndpoint");
  if (!endpoint) endpoint = json_find_key(tab, "browseEndpoint");
  if (!endpoint.is_object()) return std::nullopt;
  // A channel id given directly is preferred; otherwise it is dug out of the encoded params below.
  if (auto id = endpoint["browseId"].string(); id && is_channel_browse_id(*id)) return std::string(*id);
  auto params = endpoint["params"].string_copy();
  if (!params) return std::nullopt;
  auto bytes = decode_params(std::move(*params));
  if (!bytes) return std::nullopt;
  // The decoded bytes need not be text, so they are made valid UTF-8 before the search for an id:
  // "UC" and the 22 characters after it.
  std::string text = utf8_lossy(*bytes);
  auto at = text.find("UC");
  if (at == std::string::npos || text.size() - at < 24) return std::nullopt;
  std::string id = text.substr(at, 24);
  if (!std::all_of(id.begin(), id.end(), is_id_char)) return std::nullopt;
  return id;
}

std::vector<ChannelItem> read_subscription_channels(JsonView answer) {
  std::vector<ChannelItem> channels;
  std::unordered_set<std::string> seen;
  for (JsonView tab : json_find_all(answer, "tabRenderer")) {
    auto id = subscription_tab_channel_id(tab);
    // Tabs without a channel id are skipped, and for a repeated channel the first tab's name and
    // picture stand.
    if (!id || !seen.insert(*id).second) continue;
    ChannelItem channel;
    channel.id = std::move(*id);
    channel.name = text_of(tab["title"]);
    if (JsonView thumbnail = tab["thumbnail"]) channel.avatar = best_thumbnail_url(thumbnail);
    channels.push_back(std::move(channel));
  }
  return channels;
}

Result<uint64_t> tv_sync_subscriptions(Store& store) {
  KEL_TRY(auto answer, tv_innertube_post("browse", one_member("browseId", "FEsubscriptions")));
  const std::vector<ChannelItem> channels = read_subscription_channels(answer.root());
  uint64_t added = 0;
  KEL_TRY_STATUS(store.batch([&](StoreBatch& b) -> Status {
    for (const auto& channel : channels) {
      // Asked before the upsert, after which the channel would count as known. Known channels are
      // still updated, and none missing from the answer is removed.
      const bool known = b.is_subscribed(channel.id);
      KEL_TRY_STATUS(b.upsert_subscription(channel.id, channel.name, channel.avatar));
      if (!known) ++added;
    }
    return ok_status();
  }));
  return added;
}

Result<uint64_t> job_tv_sync_history(Store& store, ContentLocale locale) {
  (void)tv_import_search_history(store, locale);
  return tv_watch_history(store, 3);
}

Result<uint64_t> job_tv_sync_subscriptions(Store& store) { return tv_sync_subscriptions(store); }

}  // namespace kelvarin::auth
