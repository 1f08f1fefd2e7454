/*
 * Redirects image addresses to the origins in force, keeping everything after the host. An https
 * address has its host cut out, lowercased and sorted into thumbnail, avatar or neither, and that
 * kind picks the origin. Only an origin that differs from the built-in one causes a rewrite.
 */
#include "core/Endpoints.h"

#include "core/Text.h"
#include "core/Url.h"

namespace kelvarin {

namespace {

enum class ImageHost { None, Thumbnails, Avatars };

// At most one digit may stand between prefix and domain: "i9.ytimg.com" passes, "i12.ytimg.com"
// does not.
bool numbered(std::string_view host, std::string_view prefix, std::string_view domain) {
  if (!host.starts_with(prefix) || !host.ends_with(domain)) return false;
  const std::string_view digits = host.substr(prefix.size(), host.size() - prefix.size() - domain.size());
  if (digits.size() > 1) return false;
  return digits.empty() || (digits[0] >= '0' && digits[0] <= '9');
}

ImageHost image_host(std::string_view host) {
  if (numbered(host, "i", ".ytimg.com")) return ImageHost::Thumbnails;
  if (numbered(host, "yt", ".ggpht.com") || host.ends_with(".googleusercontent.com")) return ImageHost::Avatars;
  return ImageHost::None;
}

}  // namespace

std::string image_url_on_endpoints(std::string_view url) {
  constexpr size_t kHttps = std::string_view("https://").size();
  if (http_scheme_length(url) != kHttps) return std::string(url);
  const std::string_view rest = url.substr(kHttps);
  const size_t end = rest.find_first_of("/?#");
  const std::string host = ascii_lower(rest.substr(0, end));
  const ImageHost kind = image_host(host);
  if (kind == ImageHost::None) return std::string(url);
  static const Endpoints built_in;
  const auto current = endpoints();
  // The reference points into the snapshot, which `current` keeps alive.
  const std::string& origin = kind == ImageHost::Thumbnails ? current->thumbnails : current->avatars;
  const std::string& own = kind == ImageHost::Thumbnails ? built_in.thumbnails : built_in.avatars;
  if (origin == own) return std::string(url);
  // An address with no path, query or fragment gains a "/".
  return origin + std::string(end == std::string_view::npos ? std::string_view("/") : rest.substr(end));
}

}  // namespace kelvarin
