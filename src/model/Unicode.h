#pragma once
// The Unicode rules that need ICU, over UTF-8 text: full lower- and upper-casing, the first
// user-perceived character (grapheme cluster) and the Alphabetic character property. White space,
// trimming and code point stepping are in core/Text.h, included here.
//
// Invalid UTF-8 never fails: a bad sequence decodes as U+FFFD (neither space nor letter) and is
// cased to U+FFFD.
//
// Thread safety: pure functions; any thread.

#include "core/Text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarin {

// Full Unicode lower-casing, independent of any locale (a final Greek sigma becomes "ς").
std::string unicode_lower(std::string_view text);
// Full Unicode upper-casing, independent of any locale ("ß" becomes "SS").
std::string unicode_upper(std::string_view text);

// The first grapheme cluster of the text: a letter with its combining marks, an emoji with its skin
// tone or joined parts, a flag's two regional indicators. Empty for an empty text.
std::string first_grapheme(std::string_view text);

bool is_unicode_alphabetic(char32_t c);

// The text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE when it holds a right-to-left
// character or any directional formatting character, so that outside text set into a sentence of
// ours keeps its direction to itself (an override inside it ends at the isolate's end); any other
// text as it is.
std::string bidi_isolated(std::string_view text);

}  // namespace kelvarin
