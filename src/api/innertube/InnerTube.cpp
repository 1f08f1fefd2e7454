/*
 * Builds the anonymous web-client request and sends it. innertube_post puts the client context
 * into the caller's body, derives the address and the headers from the endpoints, and returns the
 * HTTP layer's result as it is. The builder functions keep no state and work from their arguments
 * alone.
 */
#include "api/innertube/InnerTube.h"

#include "api/http/Http.h"
#include "core/Endpoints.h"
#include "settings/Settings.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

ContentLocale content_locale_of(const Settings& settings) { return ContentLocale{settings.language, settings.region}; }

nlohmann::ordered_json web_client_context(const ContentLocale& locale) {
  nlohmann::ordered_json client = nlohmann::ordered_json::object();
  client["clientName"] = kWebClientName;
  client["clientVersion"] = kWebClientVersion;
  client["hl"] = locale.hl;
  client["gl"] = locale.gl;
  nlohmann::ordered_json context = nlohmann::ordered_json::object();
  context["client"] = std::move(client);
  return context;
}

void set_client_context(nlohmann::ordered_json& body, const ContentLocale& locale) {
  // Indexing an array, string or number by name would throw, so such a body is replaced first and
  // its content is lost.
  if (!body.is_object()) body = nlohmann::ordered_json::object();
  // operator[] on an ordered_json keeps an existing member's place and appends a new one.
  body["context"] = web_client_context(locale);
}

std::string innertube_url(std::string_view web_origin, std::string_view endpoint) {
  std::string url;
  // The two fixed parts take 13 and 18 characters, 31 together, so the 32 spare bytes spare the
  // string a second allocation.
  url.reserve(web_origin.size() + endpoint.size() + 32);
  url += web_origin;
  url += "/youtubei/v1/";
  url += endpoint;
  url += "?prettyPrint=false";
  return url;
}

namespace {

// Scheme and host (and port) of an origin, without any path or trailing slash.
std::string origin_only(std::string_view origin) {
  size_t start = origin.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  size_t end = origin.find('/', start);
  if (end != std::string_view::npos) origin = origin.substr(0, end);
  return std::string(origin);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> innertube_headers(std::string_view web_origin) {
  return {
      {"X-YouTube-Client-Name", std::string(kWebClientNameId)},
      {"X-YouTube-Client-Version", std::string(kWebClientVersion)},
      {"Origin", origin_only(web_origin)},
  };
}

Result<JsonDocument> innertube_post(const ContentLocale& locale, std::string_view endpoint,
                                    nlohmann::ordered_json body) {
  set_client_context(body, locale);
  // One reading serves both the address and the Origin header, so the two cannot name different
  // hosts if the endpoints change meanwhile.
  auto hosts = endpoints();
  std::string url = innertube_url(hosts->web_origin, endpoint);
  return http_post_json(url, std::move(body), innertube_headers(hosts->web_origin));
}

}  // namespace kelvarin
