#include "model/Counts.h"

#include "model/Unicode.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace kelvarin {
namespace {

constexpr uint64_t kMaxCount = std::numeric_limits<uint64_t>::max();

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return c == ',' || c == '.'; }

uint64_t saturating_digits(std::string_view digits) {
  uint64_t v = 0;
  for (char c : digits) {
    auto d = static_cast<uint64_t>(c - '0');
    if (v > (kMaxCount - d) / 10) return kMaxCount;
    v = v * 10 + d;
  }
  return v;
}

uint64_t saturating_mul(uint64_t a, uint64_t b) {
  if (a != 0 && b > kMaxCount / a) return kMaxCount;
  return a * b;
}

// Short-count words of the content languages other than English, which the platform writes after
// the number as a word of its own ("1,2 млн", "12 тыс.", "1,5 Mrd.", "3,4 Md", "1,2 Mn", "12 min"):
// read by their first letter alone they would be a million or nothing.
struct ScaleWord {
  std::string_view word;  // lower case
  uint64_t multiplier;
};
constexpr ScaleWord kScaleWords[] = {
    {"тыс", 1'000},           {"тис", 1'000},       {"мың", 1'000},        {"min", 1'000},
    {"млн", 1'000'000},       {"mln", 1'000'000},   {"mn", 1'000'000},     {"mio", 1'000'000},
    {"млрд", 1'000'000'000},  {"mlrd", 1'000'000'000}, {"mrd", 1'000'000'000}, {"md", 1'000'000'000},
    {"mr", 1'000'000'000},
};
// East Asian scale characters, which lead straight into the next word ("12万回視聴").
constexpr ScaleWord kScaleCharacters[] = {
    {"万", 10'000}, {"萬", 10'000}, {"만", 10'000}, {"천", 1'000}, {"億", 100'000'000}, {"亿", 100'000'000},
    {"억", 100'000'000},
};

// The multiplier of the word that starts at `pos` of `text`, when it is one of the words above.
std::optional<uint64_t> scale_word_at(std::string_view text, size_t pos) {
  std::string_view rest = text.substr(pos);
  for (const auto& c : kScaleCharacters) {
    if (rest.substr(0, c.word.size()) == c.word) return c.multiplier;
  }
  size_t end = 0;
  while (end < rest.size()) {
    size_t next = end;
    if (!is_unicode_alphabetic(next_code_point(rest, next))) break;
    end = next;
  }
  if (end == 0 || end > 16) return std::nullopt;
  const std::string word = unicode_lower(rest.substr(0, end));
  for (const auto& w : kScaleWords) {
    if (word == w.word) return w.multiplier;
  }
  return std::nullopt;
}

uint64_t round_to_count(double v) {
  if (!(v > 0)) return 0;
  double r = std::round(v);  // halves away from zero
  if (r >= 18446744073709551615.0) return kMaxCount;
  return static_cast<uint64_t>(r);
}

}  // namespace

std::optional<uint64_t> parse_count_text(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  std::vector<size_t> origin;  // where each byte of `compact` stands in `text`
  origin.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t start = pos;
    char32_t c = next_code_point(text, pos);
    if (is_unicode_space(c)) continue;
    compact.append(text.substr(start, pos - start));
    for (size_t i = start; i < pos; ++i) origin.push_back(i);
  }

  size_t run_end = 0;
  while (run_end < compact.size() && (is_digit(compact[run_end]) || is_separator(compact[run_end]))) ++run_end;
  uint64_t multiplier = 1;
  if (run_end < compact.size()) {
    // The word after the number is looked at in the text itself: with the white space gone it would
    // run into the next word ("1.2M downloads").
    if (auto scale = scale_word_at(text, origin[run_end])) {
      multiplier = *scale;
    } else {
      switch (compact[run_end]) {
        case 'k': case 'K': multiplier = 1'000; break;
        case 'm': case 'M': multiplier = 1'000'000; break;
        case 'b': case 'B': multiplier = 1'000'000'000; break;
        default: break;
      }
    }
  }
  std::string_view run(compact.data(), run_end);
  while (!run.empty() && is_separator(run.back())) run.remove_suffix(1);  // "1,234, ..." or "12."
  if (run.empty()) return std::nullopt;

  // Split into digit groups at the separators.
  std::vector<std::string_view> groups;
  std::vector<char> separators;
  size_t group_start = 0;
  for (size_t i = 0; i <= run.size(); ++i) {
    if (i == run.size() || is_separator(run[i])) {
      groups.push_back(run.substr(group_start, i - group_start));
      if (i < run.size()) separators.push_back(run[i]);
      group_start = i + 1;
    }
  }
  // A point may open the number (".5"), but no other group may be empty ("1..2").
  for (size_t i = 1; i < groups.size(); ++i) {
    if (groups[i].empty()) return std::nullopt;
  }
  if (groups.size() == 1 && groups[0].empty()) return std::nullopt;

  // The last separator is the decimal point unless exactly three digits follow it; every other
  // separator must group thousands, all with one character that differs from the decimal point.
  std::optional<char> decimal;
  size_t grouping_count = separators.size();
  if (!separators.empty() && groups.back().size() != 3) {
    decimal = separators.back();
    grouping_count -= 1;
  }
  std::optional<char> grouping;
  std::string integer_digits(groups[0]);
  for (size_t i = 0; i < grouping_count; ++i) {
    if (groups[i + 1].size() != 3 || (grouping && *grouping != separators[i]) || (decimal && *decimal == separators[i]))
      return std::nullopt;
    if (i == 0 && groups[0].empty()) return std::nullopt;  // ".234.567"
    grouping = separators[i];
    integer_digits += groups[i + 1];
  }

  if (!decimal) return saturating_mul(saturating_digits(integer_digits), multiplier);

  std::string number = integer_digits.empty() ? "0" : integer_digits;
  number += '.';
  number += groups.back();
  double value = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) return kMaxCount;
  if (ec != std::errc() || ptr != number.data() + number.size()) return std::nullopt;
  return round_to_count(value * static_cast<double>(multiplier));
}

std::optional<uint64_t> parse_duration_text(std::string_view text) {
  auto trimmed = trim_unicode(text);
  if (trimmed.empty()) return std::nullopt;
  uint64_t total = 0;
  size_t start = 0;
  while (true) {
    size_t colon = trimmed.find(':', start);
    auto part = trim_unicode(trimmed.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : part) {
      if (!is_digit(c)) return std::nullopt;
      auto d = static_cast<uint64_t>(c - '0');
      if (value > (kMaxCount - d) / 10) return std::nullopt;
      value = value * 10 + d;
    }
    if (total > (kMaxCount - value) / 60) return std::nullopt;
    total = total * 60 + value;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return total;
}

std::string format_scaled_count(double value, std::string_view suffix) {
  if (value >= 100) return fmt::format("{:.0f}{}", value, suffix);
  std::string text = fmt::format("{:.1f}{}", value, suffix);
  for (size_t at = text.find(".0"); at != std::string::npos; at = text.find(".0", at)) text.erase(at, 2);
  return text;
}

std::string format_compact_count_kmb(uint64_t count) {
  if (count < 1'000) return std::to_string(count);
  auto c = static_cast<double>(count);
  if (count < 1'000'000) return format_scaled_count(c / 1e3, "K");
  if (count < 1'000'000'000) return format_scaled_count(c / 1e6, "M");
  return format_scaled_count(c / 1e9, "B");
}

}  // namespace kelvarin
