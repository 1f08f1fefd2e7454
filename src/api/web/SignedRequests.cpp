#include "api/web/SignedRequests.h"

#include "api/accounts/AccountsContext.h"
#include "api/http/Http.h"
#include "api/innertube/InnerTube.h"
#include "core/Crypto.h"
#include "core/Endpoints.h"
#include "model/ItemParser.h"
#include "settings/SettingsHolder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kelvarin::web {

namespace {

constexpr std::string_view kNotConnected = "browser sign-in not connected";

// The pointer refers into the map, so it is valid only while the map lives and the entry stays in
// it.
const std::string* find_cookie(const CookieMap& cookies, const char* name) {
  auto it = cookies.find(name);
  return it == cookies.end() ? nullptr : &it->second;
}

}  // namespace

std::string format_cookie_pairs(const CookieMap& cookies) {
  std::string out;
  for (const auto& [name, value] : cookies) {
    if (!out.empty()) out += "; ";
    out += fmt::format("{}={}", name, value);
  }
  return out;
}

std::optional<std::string> join_cookie_header() {
  auto cookies = web_session_cookies();
  if (!cookies) return std::nullopt;
  return format_cookie_pairs(*cookies);
}

// An absent cookie gives none, but a present cookie with an empty value still gives a part. The
// same t goes into the digest and into the readable text, since the digest can only be recomputed
// from the time that is sent along.
std::optional<std::string> sapisid_hash_part(HashRow row, const CookieMap& cookies, int64_t t,
                                             std::string_view web_origin) {
  const char* label = nullptr;
  const std::string* value = nullptr;
  switch (row) {
    case HashRow::Sapisid:
      label = "SAPISIDHASH";
      value = find_cookie(cookies, "SAPISID");
      // With __Secure-3PAPISID as the only hash cookie, this row and the Sapisid3p row both yield
      // a part, with equal digests under different labels.
      if (!value) value = find_cookie(cookies, "__Secure-3PAPISID");
      break;
    case HashRow::Sapisid1p:
      label = "SAPISID1PHASH";
      value = find_cookie(cookies, "__Secure-1PAPISID");
      break;
    case HashRow::Sapisid3p:
      label = "SAPISID3PHASH";
      value = find_cookie(cookies, "__Secure-3PAPISID");
      break;
  }
  if (!value) return std::nullopt;
  std::string digest = sha1_hex(fmt::format("{} {} {}", t, *value, web_origin));
  return fmt::format("{} {}_{}", label, t, digest);
}

std::vector<std::string> collect_sapisid_hashes(const CookieMap& cookies, int64_t t, std::string_view web_origin) {
  std::vector<std::string> parts;
  for (HashRow row : {HashRow::Sapisid, HashRow::Sapisid1p, HashRow::Sapisid3p})
    if (auto part = sapisid_hash_part(row, cookies, t, web_origin)) parts.push_back(std::move(*part));
  return parts;
}

Result<JsonDocument> innertube_post_signed_in(std::string_view endpoint, nlohmann::ordered_json body) {
  auto cookies = web_session_cookies();
  if (!cookies) return Error(std::string(kNotConnected));
  return innertube_post_signed_in_with(*cookies, endpoint, std::move(body));
}

Result<JsonDocument> innertube_post_signed_in_with(const CookieMap& cookies, std::string_view endpoint,
                                                   nlohmann::ordered_json body) {
  const std::string origin = endpoints()->web_origin;
  const int64_t t = auth::accounts_clock().unix_seconds();
  std::vector<std::string> parts = collect_sapisid_hashes(cookies, t, origin);
  if (parts.empty()) return Error(std::string(kNotConnected));
  std::string authorization;
  for (const auto& part : parts) {
    if (!authorization.empty()) authorization += ' ';
    authorization += part;
  }

  const ContentLocale locale = content_locale_of(*auth::accounts_settings().current());
  nlohmann::ordered_json client;
  client["clientName"] = kSignedWebClientName;
  client["clientVersion"] = kSignedWebClientVersion;
  client["hl"] = locale.hl;
  client["gl"] = locale.gl;
  nlohmann::ordered_json context;
  context["client"] = std::move(client);
  if (!body.is_object()) body = nlohmann::ordered_json::object();
  body["context"] = std::move(context);  // an existing member keeps its place

  const std::string url = fmt::format("{}/youtubei/v1/{}?prettyPrint=false", origin, endpoint);
  HttpHeaders headers{
      {"Cookie", format_cookie_pairs(cookies)},
      {"Authorization", std::move(authorization)},
      {"Origin", origin},
      {"X-Origin", origin},
      {"Referer", origin + "/"},
      {"X-Goog-AuthUser", "0"},
      {"X-Youtube-Bootstrap-Logged-In", "true"},
      {"X-Youtube-Client-Name", "1"},
      {"X-Youtube-Client-Version", std::string(kSignedWebClientVersion)},
  };
  KEL_TRY(auto answer, http_post_json_status(url, std::move(body), headers));
  if (answer.status == 401 || answer.status == 403)
    return Error::format("YouTube refused the browser session (HTTP {}). Connect it again.", answer.status);
  if (answer.status > 399) return Error::format("HTTP {}", answer.status);
  if (answer.json) return std::move(*answer.json);
  return JsonDocument::parse("null");
}

void filter_feed_videos(std::vector<Item>& items, IdSet& seen) {
  std::vector<Item> kept;
  kept.reserve(items.size());
  for (auto& item : items) {
    const VideoItem* video = as_video(item);
    if (!video || video->is_short || video->channel_name.empty()) continue;
    // The id is recorded only after the other tests, so a rejected Short does not block a later
    // ordinary video with the same id. Ids a, a, b keep the first a and b. The insert must also
    // come before the move below, because video points into item.
    if (!seen.insert(video->id).second) continue;
    kept.push_back(std::move(item));
  }
  items = std::move(kept);
}

ItemPage parse_web_feed_items(ItemPage page) {
  // The set lives for one page only, so a video repeated on a later continuation page is kept
  // there.
  IdSet seen;
  filter_feed_videos(page.items, seen);
  return page;
}

namespace {

Result<ItemPage> web_feed(nlohmann::ordered_json body) {
  KEL_TRY(auto answer, innertube_post_signed_in("browse", std::move(body)));
  ItemPage page;
  parse_items(answer.root(), page, auth::accounts_clock());
  return parse_web_feed_items(std::move(page));
}

}  // namespace

Result<ItemPage> web_home_feed() {
  nlohmann::ordered_json body;
  body["browseId"] = "FEwhat_to_watch";
  return web_feed(std::move(body));
}

Result<ItemPage> web_home_feed_continuation(std::string_view token) {
  nlohmann::ordered_json body;
  // The token takes the place of browseId; the rest of the path is the same as for the first page.
  body["continuation"] = token;
  return web_feed(std::move(body));
}

}  // namespace kelvarin::web
