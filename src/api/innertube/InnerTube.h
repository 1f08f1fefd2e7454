#pragma once
// The anonymous InnerTube request: every page request of the data layer (browse, search, next, live
// chat, link resolution, Shorts sequences) goes through innertube_post, which speaks as the desktop web
// client with no account, no cookies and no key.
//
// A request is one POST of the caller's body, with the client context added as its member "context",
// to "<web origin>/youtubei/v1/<endpoint>?prettyPrint=false". The context carries the client name and
// version and the language and region settings exactly as stored. Nothing else is sent: no key, no
// cookies, no "Authorization", no visitor data, no other context members.
//
// Threads: innertube_post blocks and must run on a worker thread; any number may post at once. Each
// call reads the settings and the endpoints once, so a changed language applies from the next request.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Result.h"
#include "model/JsonFwd.h"

namespace kelvarin {

struct Settings;

// The web client the anonymous requests speak as.
inline constexpr std::string_view kWebClientName = "WEB";
inline constexpr std::string_view kWebClientNameId = "1";  // "X-YouTube-Client-Name"
inline constexpr std::string_view kWebClientVersion = "2.20251120.01.00";

// The language ("hl") and region ("gl") the client context carries.
struct ContentLocale {
  std::string hl;
  std::string gl;
};

// Copies of the `language` and `region` settings of the snapshot: no default, no mapping, an empty
// setting stays empty. Never fails; any thread.
ContentLocale content_locale_of(const Settings& settings);

// {"client": {"clientName", "clientVersion", "hl", "gl"}} in this order.
nlohmann::ordered_json web_client_context(const ContentLocale& locale);

// Sets the body's "context" member: replaced in place when the body has one, appended last otherwise.
// A body that is not an object becomes an empty object first.
void set_client_context(nlohmann::ordered_json& body, const ContentLocale& locale);

// "<origin>/youtubei/v1/<endpoint>?prettyPrint=false". The endpoint is one of our own fixed names
// ("browse", "navigation/resolve_url"...), never outside input.
std::string innertube_url(std::string_view web_origin, std::string_view endpoint);

// The client headers after "Content-Type": client name id, client version, and the "Origin" of the web
// host (scheme and host, no path, no trailing slash).
std::vector<std::pair<std::string, std::string>> innertube_headers(std::string_view web_origin);

// One anonymous POST: the body (taken over) with the context added, to the endpoint below the web
// origin's API root. Returns the parsed answer, or the HTTP layer's error unchanged ("POST {url}: ...",
// "HTTP {status}: {start of the answer}", "invalid json"). No retry, no fallback. Worker thread only.
Result<JsonDocument> innertube_post(const ContentLocale& locale, std::string_view endpoint,
                                    nlohmann::ordered_json body);

}  // namespace kelvarin
