#pragma once
// The settings search: a plain substring test on texts normalised the same way on both sides, so
// capital and small letters match and the four forms of the letter i (I, İ, i, ı) match one another.
// Rows are matched by the texts they show, in the interface language.
//
// Thread safety: pure functions.

#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvarin::ui::prefs {

// U+0130 (İ) and U+0131 (ı) become "i", then the whole text is lower-cased with the full Unicode
// mapping, the same for every language. (The mapping alone would turn İ into "i" plus a combining
// dot and leave ı as it is.)
std::string normalize_search_text(std::string_view text);

// Whether a row showing `texts` is drawn for `query` (already trimmed and normalised): always for an
// empty query, else when one of the texts, normalised, contains it.
bool settings_search_matches(std::string_view query, std::initializer_list<std::string_view> texts);

}  // namespace kelvarin::ui::prefs
