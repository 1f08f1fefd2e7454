#pragma once
// The TV client identity through which the device account signs in and is read: its OAuth client,
// its user agent, and the one InnerTube request routine of the device account, tv_innertube_post.
//
// The OAuth client id and secret are configuration: the key/value row "tv_oauth_client" holds
// {"id": ..., "secret": ...} when the user set another client, otherwise the public TV-app values
// apply. Neither value is ever logged or shown.
//
// Threads: tv_innertube_post blocks (worker threads only); the rest may run anywhere.

#include "core/Result.h"
#include "model/JsonFwd.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::auth {

inline constexpr std::string_view kTvUserAgent =
    "Mozilla/5.0 (ChromiumStylePlatform) Cobalt/25.lts.30.1034943-gold (unlike Gecko), "
    "Unknown_TV_Unknown_0/Unknown (Unknown, Unknown)";
inline constexpr std::string_view kTvClientName = "TVHTML5";
inline constexpr std::string_view kTvClientNameId = "7";
inline constexpr std::string_view kTvClientVersion = "7.20251120.13.00";

struct TvOAuthClient {
  std::string id;
  std::string secret;
};

// The configured client: the "tv_oauth_client" row when it holds a non-empty id and secret, else
// the built-in TV-app client. Reads the store.
TvOAuthClient tv_oauth_client();

// "<web origin>/o/oauth2/device/code" and "<web origin>/o/oauth2/token".
std::string oauth_device_code_url();
std::string oauth_token_url();

// {"client": {"clientName", "clientVersion", "hl", "gl"}} for the given language and region.
nlohmann::ordered_json tv_client_context(std::string_view hl, std::string_view gl);

// One InnerTube POST as the TV client with the device account's bearer token (from
// refresh_access_token): the body's "context" is set (replaced in place, else appended), the
// request goes to "<web origin>/youtubei/v1/<endpoint>?prettyPrint=false" with the TV headers.
// `hl_override` replaces the language setting for requests whose answer is read by its English
// labels. Fails with "not signed in" before sending anything when no token is to be had; otherwise
// the HTTP layer's error unchanged. A 401 or 403 does not sign the account out.
Result<JsonDocument> tv_innertube_post(std::string_view endpoint, nlohmann::ordered_json body,
                                       std::optional<std::string_view> hl_override = std::nullopt);

}  // namespace kelvarin::auth
