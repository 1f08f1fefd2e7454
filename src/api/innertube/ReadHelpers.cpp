/*
 * Small value readers shared by the answer parsers: strict number reading, text that is either
 * present or absent, and splitting on Unicode spaces. Unusable input gives nullopt or no words
 * instead of an error.
 */
#include "api/innertube/ReadHelpers.h"

#include <charconv>
#include <vector>

#include "model/Unicode.h"

namespace kelvarin::innertube_detail {

std::optional<double> number_value(JsonView value) {
  switch (value.kind()) {
    case JsonKind::Int:
    case JsonKind::UInt:
    case JsonKind::Double: {
      double d = 0;
      if (value.element().get_double().get(d) != simdjson::SUCCESS) return std::nullopt;
      return d;
    }
    default:
      return std::nullopt;
  }
}

// Takes the sign off by hand because from_chars rejects a leading "+". "-1.5" is read as 1.5 and
// negated, while "+-5" fails the first-digit check.
std::optional<double> number_or_numeric_text(JsonView value) {
  if (auto d = number_value(value)) return d;
  auto text = value.string();
  if (!text || text->empty()) return std::nullopt;
  std::string_view s = *text;
  const bool negative = s.front() == '-';
  if (negative || s.front() == '+') s.remove_prefix(1);
  // Digits or a point must come first: from_chars would also read "inf", "nan" and "infinity".
  if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return std::nullopt;
  double d = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  // The whole text must be consumed, so "12px" is refused, as is a number too large for a double.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return negative ? -d : d;
}

std::optional<std::string> non_empty_text(JsonView value) {
  std::string text = text_of(value);
  if (text.empty()) return std::nullopt;
  return text;
}

// The words are views into the text and must not outlive it. For "ab c", the space at 2 closes the
// word begun at 0, and "c" is added after the loop.
std::vector<std::string_view> unicode_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    // Kept before decoding moves pos on, so a word ends ahead of a space that takes several bytes.
    size_t at = pos;
    char32_t c = next_code_point(text, pos);
    if (is_unicode_space(c)) {
      if (word_start != std::string_view::npos) {
        words.push_back(text.substr(word_start, at - word_start));
        word_start = std::string_view::npos;
      }
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

}  // namespace kelvarin::innertube_detail
