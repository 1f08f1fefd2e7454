/*
 * Turns a proxy setting into a checked address and picks proxies from environment variables.
 * Parsing is delegated to libcurl's URL handle: the text goes in once, the parts are read back,
 * and the final URL is rebuilt from the same handle. The child process path reuses that parser and
 * branches on whether credentials were found. The environment lookup is independent of it and does
 * not validate the values it returns.
 */
#include "api/http/ProxyConfig.h"

#include "core/Text.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace kelvarin {

namespace {

int default_port(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return 1080;
}

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};

// Callers pass fixed text or libcurl's generic error string, so a password in the setting cannot
// reach the message.
Error invalid_setting(std::string_view reason) {
  return Error::format("the proxy setting is not a valid proxy address: {}", reason);
}

std::string env(const char* lower_name, const char* upper_name) {
  for (const char* name : {lower_name, upper_name}) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset, so an empty http_proxy still lets HTTP_PROXY apply.
    if (v && *v) return v;
  }
  return {};
}

}  // namespace

Result<std::optional<ProxyAddress>> parse_proxy_setting(std::string_view setting) {
  std::string_view text = trim_unicode(setting);
  if (text.empty()) return std::optional<ProxyAddress>{};

  std::string url;
  std::string scheme;
  if (auto sep = text.find("://"); sep != std::string_view::npos) {
    scheme = ascii_lower(text.substr(0, sep));
    url = std::string(text);
  } else {
    scheme = "http";
    url = "http://" + std::string(text);
  }
  static constexpr std::array<std::string_view, 6> kSchemes = {"http",    "https",  "socks4",
                                                               "socks4a", "socks5", "socks5h"};
  // This check must come before libcurl parses the text, because the flag used there accepts
  // schemes libcurl does not know.
  if (std::find(kSchemes.begin(), kSchemes.end(), scheme) == kSchemes.end())
    return invalid_setting("the scheme must be http, https, socks4, socks4a, socks5 or socks5h");

  std::unique_ptr<CURLU, UrlFree> handle(curl_url());
  if (!handle) return Error("out of memory");
  if (CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME); rc != CURLUE_OK)
    return invalid_setting(curl_url_strerror(rc));

  // Flags of 0 leave percent-encoding untouched and report a missing port as absent instead of
  // filling in a default. The string is copied because libcurl's buffer has to be released with
  // curl_free.
  auto get = [&](CURLUPart part) -> std::optional<std::string> {
    char* raw = nullptr;
    if (curl_url_get(handle.get(), part, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
    std::unique_ptr<char, CurlFree> owned(raw);
    return std::string(raw);
  };

  ProxyAddress address;
  address.scheme = scheme;
  address.host = get(CURLUPART_HOST).value_or("");
  if (address.host.empty()) return invalid_setting("it names no host");
  // libcurl reports "/" when the text has no path, so that value has to pass.
  if (auto path = get(CURLUPART_PATH); path && !path->empty() && *path != "/")
    return invalid_setting("a proxy address has no path");
  if (get(CURLUPART_QUERY) || get(CURLUPART_FRAGMENT)) return invalid_setting("a proxy address has no query");
  if (auto port = get(CURLUPART_PORT)) {
    address.port = std::atoi(port->c_str());
    if (address.port <= 0) return invalid_setting("the port must be between 1 and 65535");
  } else {
    address.port = default_port(scheme);
    std::string port_text = std::to_string(address.port);
    // The default port is stored in the handle before the URL is read back, so the URL names it
    // explicitly. A bare "myproxy" gets port 80, where libcurl would otherwise assume 1080 for a
    // proxy.
    if (curl_url_set(handle.get(), CURLUPART_PORT, port_text.c_str(), 0) != CURLUE_OK)
      return invalid_setting("the port must be between 1 and 65535");
  }
  address.url = get(CURLUPART_URL).value_or("");
  if (address.url.empty()) return invalid_setting("it cannot be written back as an address");
  address.has_credentials = get(CURLUPART_USER).has_value();
  return std::optional<ProxyAddress>(std::move(address));
}

ChildProcessProxy child_process_proxy(std::string_view setting) {
  ChildProcessProxy out;
  auto parsed = parse_proxy_setting(setting);
  // A failed parse and a blank setting both yield an empty result; the error is dropped here.
  if (!parsed.ok() || !parsed->has_value()) return out;
  const ProxyAddress& address = **parsed;
  if (!address.has_credentials) {
    out.argument = std::string(setting);
    return out;
  }
  for (const char* name : {"ALL_PROXY", "HTTPS_PROXY", "HTTP_PROXY", "all_proxy", "https_proxy", "http_proxy"})
    out.environment.emplace_back(name, address.url);
  return out;
}

EnvironmentProxies EnvironmentProxies::from_environment() {
  EnvironmentProxies p;
  p.http = env("http_proxy", "HTTP_PROXY");
  p.https = env("https_proxy", "HTTPS_PROXY");
  p.all = env("all_proxy", "ALL_PROXY");
  p.no_proxy = env("no_proxy", "NO_PROXY");
  return p;
}

std::string EnvironmentProxies::for_url(std::string_view url) const {
  // Without "://", find returns npos and the whole text becomes the scheme, which normally matches
  // neither case and falls through to `all`.
  std::string scheme = ascii_lower(url.substr(0, url.find("://")));
  if (scheme == "https" && !https.empty()) return https;
  if (scheme == "http" && !http.empty()) return http;
  return all;
}

}  // namespace kelvarin
