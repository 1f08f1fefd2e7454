#pragma once
// Small text helpers shared by the stream backends and the proxy: UTF-8 checks and repair, white
// space trimming and case folding as the player answers and playlists need them.
//
// Thread safety: pure functions.

#include <string>
#include <string_view>

namespace kelvarin::streams {

// Whether the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, every maximal ill-formed subsequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Without leading and trailing Unicode white space (the White_Space property).
std::string_view trim_unicode(std::string_view text);

// Without leading and trailing ASCII white space (space, tab, CR, LF, FF, VT).
std::string_view trim_ascii(std::string_view text);

// Full Unicode lower-casing (root locale) of UTF-8 text; ill-formed input is repaired first.
std::string unicode_lower(std::string_view text);

// ASCII letters lower-cased, every other byte unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace kelvarin::streams
