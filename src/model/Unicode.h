#pragma once
// The Unicode rules that need ICU, over UTF-8 text: full lower-casing and the Alphabetic character
// property. White space, trimming and code point stepping are in core/Text.h, included here.
//
// Invalid UTF-8 never fails: a bad sequence decodes as U+FFFD (neither space nor letter) and is
// lower-cased to U+FFFD.
//
// Thread safety: pure functions; any thread.

#include "core/Text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarin {

// Full Unicode lower-casing, independent of any locale (a final Greek sigma becomes "ς").
std::string unicode_lower(std::string_view text);

bool is_unicode_alphabetic(char32_t c);

}  // namespace kelvarin
