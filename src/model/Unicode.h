#pragma once
// The few Unicode rules the display-text readers need, over UTF-8 text: full lower-casing, the
// White_Space and Alphabetic character properties, and trimming. Backed by ICU.
//
// Invalid UTF-8 never fails: a bad sequence decodes as U+FFFD (neither space nor letter) and is
// lower-cased to U+FFFD.
//
// Thread safety: pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarin {

// Full Unicode lower-casing, independent of any locale (a final Greek sigma becomes "ς").
std::string unicode_lower(std::string_view text);

bool is_unicode_space(char32_t c);
bool is_unicode_alphabetic(char32_t c);

// Decodes the code point that starts at `pos` and advances `pos` past it.
char32_t next_code_point(std::string_view text, size_t& pos);

// `text` without leading and trailing White_Space characters.
std::string_view trim_unicode(std::string_view text);

// `text` without trailing White_Space characters.
std::string_view trim_unicode_end(std::string_view text);

}  // namespace kelvarin
