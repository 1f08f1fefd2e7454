#pragma once
// The ids of videos, channels and playlists, and the addresses built from them.
//
// Ids that come from outside (answers, import files, links) end up in addresses, file names and
// command lines, so they are checked here before they are used: every id is made of the characters
// [A-Za-z0-9_-] only. The address builders percent-encode the id all the same, so an id that was not
// checked cannot reach another path or host.
//
// Thread safety: pure functions.

#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// A character of the id alphabet: ASCII letters, digits, "-" and "_".
constexpr bool is_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// One or more characters of the id alphabet and nothing else (channel and playlist ids of any
// length: "UC…", "PL…", "OLAK5uy_…", "RD…").
bool is_id_text(std::string_view id);

// Exactly 11 characters of the id alphabet.
bool is_valid_video_id(std::string_view id);

// "UC" followed by 22 characters of the id alphabet.
bool is_valid_channel_id(std::string_view id);

// Begins with "UC": a browse id that names a channel (as answers give them; not checked further).
bool is_channel_browse_id(std::string_view id);

// Any id text (is_id_text).
bool is_valid_playlist_id(std::string_view id);

// The channel id of a channel address: the run of the id alphabet after the first "/channel/", when
// that run is a valid channel id; else nothing.
std::optional<std::string> channel_id_from_url(std::string_view url);

// "<origin>/watch?v=<id>", the id percent-encoded.
std::string watch_url(std::string_view origin, std::string_view video_id);

// "<origin>/channel/<id>", the id percent-encoded.
std::string channel_url(std::string_view origin, std::string_view channel_id);

// "<origin>/playlist?list=<id>", the id percent-encoded.
std::string playlist_url(std::string_view origin, std::string_view playlist_id);

// A still of the video from the thumbnail host: "<origin>/vi/<id>/<name>.jpg", the id
// percent-encoded ("mqdefault", "hqdefault", "oar2" for the portrait still of a Short).
std::string video_still_url(std::string_view thumbnail_origin, std::string_view video_id, std::string_view name);

}  // namespace kelvarin
