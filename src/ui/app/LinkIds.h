#pragma once
// The id checks and host names that link reading needs, in one place.
//
// Thread safety: pure functions and constants.

#include "model/Ids.h"

#include <string_view>

namespace kelvarin::ui {

// Page addresses to recognise in links, not hosts the program talks to: they do not follow the
// endpoint configuration.
inline constexpr std::string_view kYoutubeWebAddress = "https://www.youtube.com";
inline constexpr std::string_view kYoutubeWebDomain = "youtube.com";
inline constexpr std::string_view kYoutubeShortHost = "youtu.be";
// The short-link host without its top-level domain: every YouTube address contains it.
inline constexpr std::string_view kYoutubeAddressStem = "youtu";

// Eleven characters of [A-Za-z0-9_-].
inline bool is_video_id(std::string_view id) { return is_valid_video_id(id); }

// Channel and playlist ids ("UC…", "PL…", "OLAK5uy_…", "RD…") use the same alphabet, of any length.
inline bool is_channel_id(std::string_view id) { return is_id_text(id); }
inline bool is_playlist_id(std::string_view id) { return is_valid_playlist_id(id); }

}  // namespace kelvarin::ui
