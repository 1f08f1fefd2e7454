/*
 * Trims, folds, decodes and formats short texts, keeping no state between calls. The Unicode
 * functions step forward with next_code_point and cut or copy at the byte offsets it leaves
 * behind. Decoding XML references finds a candidate body, lets reference_char judge it, and writes
 * the character through append_utf8. The trimming functions return views into the caller's text,
 * which must outlive them.
 */
#include "core/Text.h"

#include "core/Decimal.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <optional>

namespace kelvarin {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_unicode_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_unicode(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    // Steps on a copy of the offset, so the first character that is not a space stays in the
    // result.
    if (!is_unicode_space(next_code_point(text, next))) break;
    begin = next;
  }
  return trim_unicode_end(text.substr(begin));
}

std::string_view trim_unicode_end(std::string_view text) {
  // One past the last character that is not a space. The scan runs forward because next_code_point
  // cannot step back: "a b  " moves it to 1, then 3, and the final spaces leave it there. Text of
  // spaces alone leaves 0, an empty view.
  size_t end = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (!is_unicode_space(next_code_point(text, pos))) end = pos;
  }
  return text.substr(0, end);
}

bool is_unicode_space_only(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    if (!is_unicode_space(next_code_point(text, pos))) return false;
  }
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // The lead byte tells the length and each following byte carries six bits: U+20AC becomes E2
    // 82 AC.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// The character a reference body ("amp", "#38", "#x26") names under `which`.
std::optional<char32_t> reference_char(std::string_view body, const XmlReferences& which) {
  if (body == "amp") return U'&';
  if (body == "lt") return U'<';
  if (body == "gt") return U'>';
  if (body == "quot") return U'"';
  if (body == "apos") return U'\'';
  if (!which.numeric) {
    if (body == "#39") return U'\'';
    return std::nullopt;
  }
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  std::string_view digits = body.substr(1);
  uint32_t base = 10;
  if (digits[0] == 'x' || digits[0] == 'X') {
    base = 16;
    digits.remove_prefix(1);
  }
  // Eight digits at most keep the sum below within 32 bits, as FFFFFFFF still fits. "#x" has
  // nothing left after its prefix and is refused here.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t c = 0;
  for (char ch : digits) {
    uint32_t d;
    if (ch >= '0' && ch <= '9') d = static_cast<uint32_t>(ch - '0');
    else if (base == 16 && ch >= 'a' && ch <= 'f') d = static_cast<uint32_t>(ch - 'a' + 10);
    else if (base == 16 && ch >= 'A' && ch <= 'F') d = static_cast<uint32_t>(ch - 'A' + 10);
    else return std::nullopt;
    c = c * base + d;
  }
  if ((c == 0 && !which.nul) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(c);
}

}  // namespace

std::string decode_xml_references(std::string_view text, const XmlReferences& which) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    // The position counts from the byte after "&". The default window of 11 just holds the longest
    // numeric form, "#x", eight digits and ";".
    size_t semi = text.substr(amp + 1, which.window).find(';');
    std::optional<char32_t> c;
    if (semi != std::string_view::npos) c = reference_char(text.substr(amp + 1, semi), which);
    if (c) {
      append_utf8(out, *c);
      i = amp + 1 + semi + 1;
    } else {
      out += '&';
      // Moves past the "&" alone, so a reference starting inside the rejected stretch is still
      // found: "&x&lt;" gives "&x<".
      i = amp + 1;
    }
  }
  return out;
}

std::string clock_time_text(uint64_t seconds) {
  // 3599 gives "59:59", while 3725 gives "1:02:05".
  if (seconds < 3600) return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
  return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::optional<double> read_time_value(std::string_view text, UnitlessEnd end) {
  std::string_view plain = text;
  while (!plain.empty() && plain.back() == 's') plain.remove_suffix(1);
  // Signs and exponents are read by this attempt alone, since the loop below refuses "-" and "e".
  if (auto seconds = parse_finite<double>(plain)) return seconds;

  double total = 0;
  // Start of the digits not yet closed by a unit. "1h2m3s" adds 3600, 120 and 3 to make 3723; in
  // "1m30" it stops at 2, short of the end, which marks the leftover "30".
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if ((c >= '0' && c <= '9') || c == '.') continue;
    double unit = c == 'h' ? 3600 : c == 'm' ? 60 : c == 's' ? 1 : 0;
    if (unit == 0) return std::nullopt;
    auto n = parse_finite<double>(text.substr(run, i - run));
    if (!n) return std::nullopt;
    total += *n * unit;
    run = i + 1;
  }
  if (run != text.size() && end == UnitlessEnd::Refused) return std::nullopt;
  // Finite numbers can still overflow once multiplied by their unit or summed.
  if (!std::isfinite(total)) return std::nullopt;
  return total;
}

std::string without_direction_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = i;
    // Copies the original bytes instead of encoding the character again, which would turn invalid
    // bytes into U+FFFD.
    if (!is_direction_control(next_code_point(text, i))) out.append(text.substr(at, i - at));
  }
  return out;
}

}  // namespace kelvarin
