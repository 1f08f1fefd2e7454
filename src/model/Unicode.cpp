/*
 * Provides case mapping, first-grapheme extraction and direction isolation for UTF-8 text on top
 * of ICU. Case mapping handles pure ASCII directly and sends other text through UTF-16 and back,
 * using the same conversion helpers as the grapheme search. The direction check walks the UTF-8
 * itself. No state is kept between calls.
 */
#include "model/Unicode.h"

#include "core/Text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace kelvarin {

namespace {

bool is_ascii(std::string_view text) {
  for (unsigned char ch : text) {
    if (ch >= 0x80) return false;
  }
  return true;
}

// UTF-8 -> UTF-16, bad bytes as U+FFFD; empty on failure.
std::u16string to_utf16(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t len16 = 0;
  // UTF-16 never needs more units than UTF-8 has bytes: one byte gives one unit, four bytes give
  // two. The extra unit leaves room for the terminator.
  std::vector<UChar> src(text.size() + 1);
  u_strFromUTF8WithSub(src.data(), static_cast<int32_t>(src.size()), &len16, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  return std::u16string(src.begin(), src.begin() + len16);
}

std::string to_utf8(std::u16string_view text) {
  // Three bytes per unit is the worst case; a surrogate pair needs four bytes for its two units. A
  // completely filled buffer only brings a warning about the missing terminator, which U_FAILURE
  // does not count.
  std::string out(text.size() * 3, '\0');
  int32_t len8 = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len8, text.data(), static_cast<int32_t>(text.size()),
              &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(len8));
  return out;
}

using CaseMap = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Full case mapping in the root locale; a mapping can grow a string (İ lower-cases to i + combining
// dot, ß upper-cases to SS), so it retries once with the size asked for. Unchanged on failure.
std::string map_case(std::string_view text, CaseMap map) {
  const std::u16string src = to_utf16(text);
  // Empty means either empty input or a failed conversion, and the original text is the right
  // answer to both.
  if (src.empty()) return std::string(text);
  const auto len16 = static_cast<int32_t>(src.size());
  std::u16string out(src.size() + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = map(out.data(), static_cast<int32_t>(out.size()), src.data(), len16, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // On overflow ICU returns the length it needs. The status must be reset as well, since ICU
    // functions do nothing when handed a failed one.
    out.resize(static_cast<size_t>(len));
    status = U_ZERO_ERROR;
    len = map(out.data(), static_cast<int32_t>(out.size()), src.data(), len16, "", &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<size_t>(len));
  return to_utf8(out);
}

}  // namespace

bool is_unicode_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }

std::string bidi_isolated(std::string_view text) {
  bool directional = false;
  for (size_t i = 0; i < text.size() && !directional;) {
    // No ASCII character belongs to the classes below, so these bytes skip the lookup.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    switch (u_charDirection(static_cast<UChar32>(next_code_point(text, i)))) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_LEFT_TO_RIGHT_EMBEDDING:
      case U_LEFT_TO_RIGHT_OVERRIDE:
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
      case U_POP_DIRECTIONAL_FORMAT:
      case U_LEFT_TO_RIGHT_ISOLATE:
      case U_RIGHT_TO_LEFT_ISOLATE:
      case U_FIRST_STRONG_ISOLATE:
      case U_POP_DIRECTIONAL_ISOLATE: directional = true; break;
      default: break;
    }
  }
  // Text without right-to-left letters or explicit direction controls comes back unwrapped.
  // Otherwise U+2068 lets the text take its direction from its own first strong character, and
  // U+2069 ends the isolation.
  if (!directional) return std::string(text);
  return "\u2068" + std::string(text) + "\u2069";
}

std::string unicode_lower(std::string_view text) {
  // ASCII lower-cases the same way in the root locale, so the round trip through UTF-16 is
  // avoided.
  if (is_ascii(text)) return ascii_lower(text);
  return map_case(text, u_strToLower);
}

std::string unicode_upper(std::string_view text) {
  if (is_ascii(text)) return ascii_upper(text);
  return map_case(text, u_strToUpper);
}

std::string first_grapheme(std::string_view text) {
  if (text.empty()) return {};
  const std::u16string src = to_utf16(text);
  if (src.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", src.data(), static_cast<int32_t>(src.size()), &status);
  if (U_FAILURE(status)) return {};
  ubrk_first(it);
  // The first boundary after the start ends the first cluster: for "e", U+0301, "x" it is 2, so
  // the accent stays with its letter.
  int32_t end = ubrk_next(it);
  ubrk_close(it);
  // Without a usable boundary the whole text counts as one grapheme.
  if (end == UBRK_DONE || end <= 0) end = static_cast<int32_t>(src.size());
  return to_utf8(std::u16string_view(src).substr(0, static_cast<size_t>(end)));
}

}  // namespace kelvarin
