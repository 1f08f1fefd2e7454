#pragma once
// Which proxy a request goes through: the user's proxy setting when it holds one, else the proxies of
// the environment (ALL_PROXY, HTTPS_PROXY, HTTP_PROXY, each also in lower case, with the exceptions of
// NO_PROXY / no_proxy). libcurl alone would ignore an upper-case HTTP_PROXY, so the agent reads the
// environment itself and always tells libcurl exactly which proxy to use.
//
// The setting may carry a user name and password: no error text made here ever contains the setting.
//
// Thread safety: pure functions, except EnvironmentProxies::from_environment, which reads the
// process environment (do not call it while another thread changes the environment).

#include "core/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

// A proxy setting that parsed: scheme http, https, socks4, socks4a, socks5 or socks5h, optional user
// name and password, host and port.
struct ProxyAddress {
  std::string scheme;  // lower case
  std::string host;    // an IPv6 address keeps its brackets
  int port = 0;        // the scheme's usual port when the setting names none
  // The address as libcurl takes it, credentials included (they stay percent-encoded as written).
  std::string url;
  bool has_credentials = false;  // a user name (and maybe a password) is part of it
};

// Parses the proxy setting after trimming white space from both ends. A blank setting gives nothing:
// the environment's proxies apply. A text without "scheme://" is an HTTP proxy. A setting that does not
// parse fails with a message that names the setting but not its text.
Result<std::optional<ProxyAddress>> parse_proxy_setting(std::string_view setting);

// How a program we start (yt-dlp) is told to use the proxy setting. A proxy without a user name or
// password goes on its command line as the setting holds it (`argument`, after "--proxy"); one with
// credentials only into its environment (ALL_PROXY, HTTPS_PROXY and HTTP_PROXY, also in lower case),
// so that they never show in the system's list of processes. Nothing for a blank setting or one
// that is no proxy address.
struct ChildProcessProxy {
  std::optional<std::string> argument;
  std::vector<std::pair<std::string, std::string>> environment;
};
ChildProcessProxy child_process_proxy(std::string_view setting);

// The proxies of the environment, read once when an agent is built.
struct EnvironmentProxies {
  std::string http;      // http_proxy, else HTTP_PROXY
  std::string https;     // https_proxy, else HTTPS_PROXY
  std::string all;       // all_proxy, else ALL_PROXY
  std::string no_proxy;  // no_proxy, else NO_PROXY (libcurl's list syntax)

  static EnvironmentProxies from_environment();

  // The proxy for a request to `url` by its scheme: the scheme's own variable, else the ALL_PROXY one;
  // "" for a direct connection. Hosts in no_proxy are left to libcurl, which gets that list as well.
  std::string for_url(std::string_view url) const;
};

}  // namespace kelvarin
