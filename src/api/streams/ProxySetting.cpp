#include "api/streams/ProxySetting.h"

#include "api/streams/TextUtil.h"

#include <curl/curl.h>

#include <string>

namespace kelvarin {

bool is_valid_proxy_address(std::string_view proxy) {
  std::string text(streams::trim_ascii(proxy));
  if (text.empty()) return false;
  // Control characters and spaces never belong in an address; curl's parser would take some.
  for (unsigned char c : text)
    if (c <= ' ' || c == 0x7F) return false;
  CURLU* url = curl_url();
  if (!url) return false;
  bool ok = false;
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    std::string_view s(scheme);
    ok = (s == "http" || s == "https" || s == "socks4" || s == "socks4a" || s == "socks5" || s == "socks5h") &&
         host[0] != '\0';
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(url);
  return ok;
}

}  // namespace kelvarin
