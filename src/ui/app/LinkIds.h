#pragma once
// The host names that link reading recognises.
//
// Thread safety: constants.

#include <string_view>

namespace kelvarin::ui {

// Page addresses to recognise in links, not hosts the program talks to: they do not follow the
// endpoint configuration.
inline constexpr std::string_view kYoutubeWebAddress = "https://www.youtube.com";
inline constexpr std::string_view kYoutubeWebDomain = "youtube.com";
inline constexpr std::string_view kYoutubeShortHost = "youtu.be";
// The short-link host without its top-level domain: every YouTube address contains it.
inline constexpr std::string_view kYoutubeAddressStem = "youtu";

}  // namespace kelvarin::ui
