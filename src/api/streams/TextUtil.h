#pragma once
// Small text helpers shared by the stream backends and the proxy: white space trimming and case
// folding as the player answers and playlists need them.
//
// Thread safety: pure functions.

#include "core/Utf8.h"

#include <string>
#include <string_view>

namespace kelvarin::streams {

// Without leading and trailing Unicode white space (the White_Space property).
std::string_view trim_unicode(std::string_view text);

// Without leading and trailing ASCII white space (space, tab, CR, LF, FF, VT).
std::string_view trim_ascii(std::string_view text);

// Full Unicode lower-casing (root locale) of UTF-8 text; ill-formed input is repaired first.
std::string unicode_lower(std::string_view text);

// ASCII letters lower-cased, every other byte unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace kelvarin::streams
