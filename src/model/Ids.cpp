/*
 * Checks id texts against the id alphabet, takes a channel id out of an address, and builds
 * addresses from ids. The stricter video and channel checks rest on is_id_text, and
 * channel_id_from_url returns only what is_valid_channel_id accepts. The builders run none of
 * these checks: they append to the origin as given, so an origin that ends in a slash would give
 * two in a row.
 */
#include "model/Ids.h"

#include "core/Url.h"

#include <algorithm>

namespace kelvarin {

// The empty test is needed because all_of is true for an empty range.
bool is_id_text(std::string_view id) { return !id.empty() && std::all_of(id.begin(), id.end(), is_id_char); }

bool is_valid_video_id(std::string_view id) { return id.size() == 11 && is_id_text(id); }

bool is_valid_channel_id(std::string_view id) { return id.size() == 24 && id.starts_with("UC") && is_id_text(id); }

bool is_channel_browse_id(std::string_view id) { return id.starts_with("UC"); }

bool is_valid_playlist_id(std::string_view id) { return is_id_text(id); }

std::optional<std::string> channel_id_from_url(std::string_view url) {
  constexpr std::string_view kMarker = "/channel/";
  size_t at = url.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(at + kMarker.size());
  size_t n = 0;
  while (n < rest.size() && is_id_char(rest[n])) ++n;
  // "/channel/<id>/videos" gives the id alone, while a run of 25 characters is refused, not cut to
  // 24.
  std::string_view run = rest.substr(0, n);
  if (!is_valid_channel_id(run)) return std::nullopt;
  return std::string(run);
}

std::string watch_url(std::string_view origin, std::string_view video_id) {
  std::string url(origin);
  url += "/watch?v=";
  url += url_encode(video_id);
  return url;
}

std::string playlist_url(std::string_view origin, std::string_view playlist_id) {
  std::string url(origin);
  url += "/playlist?list=";
  url += url_encode(playlist_id);
  return url;
}

std::string channel_url(std::string_view origin, std::string_view channel_id) {
  std::string url(origin);
  url += "/channel/";
  url += url_encode(channel_id);
  return url;
}

std::string video_still_url(std::string_view thumbnail_origin, std::string_view video_id, std::string_view name) {
  std::string url(thumbnail_origin);
  url += "/vi/";
  url += url_encode(video_id);
  url += '/';
  // Unlike the id, `name` is appended without encoding.
  url += name;
  url += ".jpg";
  return url;
}

}  // namespace kelvarin
