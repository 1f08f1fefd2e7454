#pragma once
// Text helpers over UTF-8 that every layer shares: ASCII case and white space, Unicode white space
// and trimming, stepping through code points, and decoding XML character references. Unicode case
// mapping and letter properties need ICU and live in model/Unicode.h.
//
// Invalid UTF-8 never fails: a maximal ill-formed subsequence (the Unicode standard's rule, as in
// core/Utf8.h) reads as one U+FFFD, which is neither space nor anything else these helpers look for.
//
// Thread safety: pure functions.

#include "core/Utf8.h"  // next_code_point

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// ---------------------------------------------------------------------------------------------
// ASCII

// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ASCII letters lower-cased (or upper-cased), every other byte unchanged.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

// Equal when ASCII letters are compared without case; every other byte must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b);

// Without leading and trailing ASCII white space.
std::string_view trim_ascii(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Times

// A time or a length as a clock shows it: "M:SS" under an hour ("0:05", "59:59"), else "H:MM:SS".
std::string clock_time_text(uint64_t seconds);

// What a time written in units does with digits left at its end without a unit ("1m30").
enum class UnitlessEnd { Refused, Ignored };

// A time as links and annotations write it, in seconds: a plain number ("90", "-5", "1.5e2"; trailing
// "s" characters dropped, so "90s" and "12.5ss" read), else number-unit pairs ("1h2m3s", "1.5m"): runs
// of digits and "." each closed by "h" (3,600), "m" (60) or "s" (1), summed; "" is 0. None on any
// other character, on a run that is no number, on digits without a unit unless `end` ignores them,
// and on a value that is not finite ("inf", "nan", "1e999").
std::optional<double> read_time_value(std::string_view text, UnitlessEnd end = UnitlessEnd::Refused);

// ---------------------------------------------------------------------------------------------
// Unicode

// The White_Space property of the Unicode character database (25 characters, fixed by Unicode's
// stability policy): ASCII space and tab to carriage return, U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_unicode_space(char32_t c);

// `text` without leading and trailing White_Space characters.
std::string_view trim_unicode(std::string_view text);

// `text` without trailing White_Space characters.
std::string_view trim_unicode_end(std::string_view text);

// Whether the text holds nothing but White_Space characters (true for an empty text).
bool is_unicode_space_only(std::string_view text);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

// Whether the character is one of the bidirectional embedding, override and isolate controls
// (U+202A to U+202E, U+2066 to U+2069).
constexpr bool is_direction_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// `text` without those controls, so that outside text (a server's error reason, a release's name,
// a toast's message) reads in its own order and cannot turn itself or what follows around;
// right-to-left letters and the marks U+200E and U+200F stay. Invalid UTF-8 stays as it is.
std::string without_direction_controls(std::string_view text);

// ---------------------------------------------------------------------------------------------
// XML character references

// Which references a reader decodes. Every reader decodes the five named ones ("&lt;", "&gt;",
// "&amp;", "&quot;", "&apos;").
struct XmlReferences {
  // Decimal and hexadecimal references ("&#38;", "&#x26;" or "&#X26;", at most eight digits) naming
  // a Unicode scalar value; when false only "&#39;" is decoded besides the names.
  bool numeric = true;
  // Whether "&#0;" decodes to U+0000; when false it stays as written.
  bool nul = false;
  // How many bytes after the "&" are searched for the ";" that ends the reference.
  size_t window = 11;
};

// Decodes the references of `which` in one pass, so "&amp;lt;" becomes "&lt;". Anything else that
// starts with "&" (an unknown name, a reference to a surrogate or past U+10FFFF, no ";" within the
// window) stays as written.
std::string decode_xml_references(std::string_view text, const XmlReferences& which = {});

}  // namespace kelvarin
