#pragma once
// UTF-8 checks and lenient decoding of bytes that came from outside (HTTP bodies, URL components).
//
// Well-formed means what RFC 3629 allows: no overlong forms, no surrogates (U+D800-U+DFFF), nothing
// above U+10FFFF. Lenient decoding replaces each maximal ill-formed subsequence by one replacement
// text, the rule of the Unicode standard (section 3.9) that browsers and most libraries follow.
//
// Thread safety: pure functions.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarin {

// U+FFFD REPLACEMENT CHARACTER as UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The bytes as well-formed UTF-8: every maximal ill-formed subsequence becomes `replacement`.
std::string utf8_lossy(std::string_view bytes, std::string_view replacement = kReplacementCharacter);

// Decodes the code point that starts at `pos` and advances `pos` past it; a maximal ill-formed
// subsequence gives U+FFFD. `pos` must be below text.size().
char32_t next_code_point(std::string_view text, size_t& pos);

// The first `count` code points of well-formed UTF-8 text, or the whole text when it is shorter.
// Never cuts a multi-byte character in half.
std::string_view utf8_prefix(std::string_view text, size_t count);

}  // namespace kelvarin
