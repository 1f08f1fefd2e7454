/*
 * Trims and lower-cases UTF-8 text. The trimmers return views into the caller's buffer, so that
 * buffer must outlive the result, while the lower-casers return new strings. Only trim_unicode
 * decodes code points itself, through utf8_step; unicode_lower leaves repair to utf8_lossy and
 * folding to ICU.
 */
#include "api/streams/TextUtil.h"

#include "core/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <cstdint>

namespace kelvarin::streams {

namespace {

// Length of the well-formed sequence at `i`, or 0 with `bad` set to the length of the maximal
// ill-formed subpart to replace (at least 1). Follows the Unicode "maximal subpart" rule.
size_t utf8_step(std::string_view s, size_t i, size_t& bad, char32_t* cp = nullptr) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  // Covers a byte that can start no sequence, such as a stray 0x80 or 0xC0: it alone is skipped.
  bad = 1;
  if (c < 0x80) {
    if (cp) *cp = c;
    return 1;
  }
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t v;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    v = c & 0x0F;
    // Only the second byte has a narrower range: it shuts out overlong forms after E0 and F0,
    // surrogates after ED, and values above U+10FFFF after F4.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    v = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    unsigned char t = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (t < l || t > h) {
      // For E2 82 41 the check fails at k = 2, so two bytes are bad and the 41 is read afresh as
      // "A".
      bad = k;
      return 0;
    }
    v = (v << 6) | (t & 0x3F);
  }
  if (cp) *cp = v;
  return need + 1;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
  // Walk code points from the front, then find the last non-space one.
  size_t start = text.size(), end = 0;
  for (size_t i = 0; i < text.size();) {
    size_t bad;
    char32_t cp = 0;
    size_t n = utf8_step(text, i, bad, &cp);
    // An ill-formed sequence counts as text, so it is kept at either end instead of being trimmed
    // away.
    bool space = n != 0 && u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE);
    size_t len = n == 0 ? bad : n;
    if (!space) {
      if (start == text.size()) start = i;
      end = i + len;
    }
    i += len;
  }
  if (start == text.size()) return text.substr(0, 0);
  return text.substr(start, end - start);
}

std::string_view trim_ascii(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::string unicode_lower(std::string_view text) {
  std::string repaired = utf8_lossy(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(repaired.data(), static_cast<int32_t>(repaired.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace kelvarin::streams
