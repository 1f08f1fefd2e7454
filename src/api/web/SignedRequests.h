#pragma once
// InnerTube requests as the signed-in web client on behalf of the browser session: the Cookie
// header, the SAPISIDHASH authorization that proves the cookies, the web client context, and the
// signed-in web Home feed.
//
// The authorization value is one part per row of (label, cookie): ("SAPISIDHASH", SAPISID or else
// __Secure-3PAPISID), ("SAPISID1PHASH", __Secure-1PAPISID), ("SAPISID3PHASH", __Secure-3PAPISID);
// a part is "<label> <T>_<sha1 hex of "<T> <cookie value> <web origin>">" with T the Unix time in
// seconds, and the parts are joined by one space.
//
// Redirects: the HTTP client follows them, but never carries our Cookie or Authorization header to
// another host, port or scheme; TLS is always verified.
//
// Threads: the requests block (worker threads only); the header builders are pure.

#include "api/web/WebSession.h"
#include "core/Result.h"
#include "model/ItemFilters.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::web {

inline constexpr std::string_view kSignedWebClientName = "WEB";
inline constexpr std::string_view kSignedWebClientVersion = "2.20251120.01.00";

// "name=value" pairs joined by "; " in the map's (name) order.
std::string format_cookie_pairs(const CookieMap& cookies);
// The Cookie header of the current session; none without a session.
std::optional<std::string> join_cookie_header();

// The three authorization rows, in order.
enum class HashRow { Sapisid, Sapisid1p, Sapisid3p };
std::optional<std::string> sapisid_hash_part(HashRow row, const CookieMap& cookies, int64_t t,
                                             std::string_view web_origin);
std::vector<std::string> collect_sapisid_hashes(const CookieMap& cookies, int64_t t, std::string_view web_origin);

// POST "<web origin>/youtubei/v1/<endpoint>?prettyPrint=false" with the current session's cookies.
// "browser sign-in not connected" without a session or without any hash cookie (nothing is sent);
// "YouTube refused the browser session (HTTP {}). Connect it again." for 401 and 403; "HTTP {}" for
// other statuses above 399; the answer's JSON (null when the body is not JSON) otherwise.
Result<JsonDocument> innertube_post_signed_in(std::string_view endpoint, nlohmann::ordered_json body);
// The same request with the given cookies instead of the current session's (checking cookies
// before they become the session).
Result<JsonDocument> innertube_post_signed_in_with(const CookieMap& cookies, std::string_view endpoint,
                                                   nlohmann::ordered_json body);

// The signed-in web Home feed: the first page, and the page of a continuation token.
Result<ItemPage> web_home_feed();
Result<ItemPage> web_home_feed_continuation(std::string_view token);

// Keeps the videos that are not Shorts, have a channel name and an id not yet in `seen`.
void filter_feed_videos(std::vector<Item>& items, IdSet& seen);
// The page with its items filtered by a fresh set; the continuation unchanged.
ItemPage parse_web_feed_items(ItemPage page);

}  // namespace kelvarin::web
