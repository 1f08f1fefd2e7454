#include "api/accounts/TvClient.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/TokenStore.h"
#include "api/http/Http.h"
#include "api/innertube/InnerTube.h"
#include "core/Endpoints.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kelvarin::auth {

namespace {

// The public values of the TV app's OAuth client.
constexpr std::string_view kDefaultClientId =
    "861556708454-d6dlm3lh05idd8npek18k6be8ba3oc68.apps.googleusercontent.com";
constexpr std::string_view kDefaultClientSecret = "SboVhoG9s0rNafixCSGGKXAT";

}  // namespace

TvOAuthClient tv_oauth_client() {
  if (auto row = accounts_store().kv_get("tv_oauth_client")) {
    if (auto doc = JsonDocument::parse(*row)) {
      auto id = doc->root()["id"].string_copy();
      auto secret = doc->root()["secret"].string_copy();
      if (id && secret && !id->empty() && !secret->empty()) return {std::move(*id), std::move(*secret)};
    }
  }
  return {std::string(kDefaultClientId), std::string(kDefaultClientSecret)};
}

std::string oauth_device_code_url() { return endpoints()->web_origin + "/o/oauth2/device/code"; }
std::string oauth_token_url() { return endpoints()->web_origin + "/o/oauth2/token"; }

nlohmann::ordered_json tv_client_context(std::string_view hl, std::string_view gl) {
  nlohmann::ordered_json client;
  client["clientName"] = kTvClientName;
  client["clientVersion"] = kTvClientVersion;
  client["hl"] = hl;
  client["gl"] = gl;
  nlohmann::ordered_json context;
  context["client"] = std::move(client);
  return context;
}

Result<JsonDocument> tv_innertube_post(std::string_view endpoint, nlohmann::ordered_json body,
                                       std::optional<std::string_view> hl_override) {
  auto token = refresh_access_token();
  if (!token) return Error("not signed in");
  const ContentLocale locale = content_locale_of(*accounts_settings().current());
  if (!body.is_object()) body = nlohmann::ordered_json::object();
  body["context"] = tv_client_context(hl_override ? *hl_override : std::string_view(locale.hl), locale.gl);
  const std::string origin = endpoints()->web_origin;
  const std::string url = fmt::format("{}/youtubei/v1/{}?prettyPrint=false", origin, endpoint);
  HttpHeaders headers{
      {"User-Agent", std::string(kTvUserAgent)},
      {"Authorization", "Bearer " + *token},
      {"X-YouTube-Client-Name", std::string(kTvClientNameId)},
      {"X-YouTube-Client-Version", std::string(kTvClientVersion)},
      {"Origin", origin},
  };
  return http_post_json(url, std::move(body), headers);
}

}  // namespace kelvarin::auth
