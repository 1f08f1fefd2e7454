#pragma once
// Strict readers of unsigned decimal numbers as they appear in player answers, playlists, request
// heads and message templates: one optional leading "+", then one or more ASCII digits, nothing
// else, no overflow. parse_finite reads a decimal fraction from stored texts and links.
//
// Thread safety: pure functions.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace kelvarin {

template <typename T>
std::optional<T> parse_unsigned(std::string_view text) {
  static_assert(std::numeric_limits<T>::is_integer && !std::numeric_limits<T>::is_signed);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    T digit = static_cast<T>(c - '0');
    if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

// A decimal number with an optional sign, fraction and exponent ("-12.5", "+3", ".5", "1e3"), read
// whole: no blanks, no hexadecimal, and only finite values ("inf", "nan" and "1e999" give none).
template <typename F>
std::optional<F> parse_finite(std::string_view text) {
  static_assert(std::is_floating_point_v<F>);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A digit or a point must come first: from_chars alone would also read "inf" and "nan".
  if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) return std::nullopt;
  F value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

inline std::optional<uint64_t> parse_u64(std::string_view text) { return parse_unsigned<uint64_t>(text); }
inline std::optional<uint32_t> parse_u32(std::string_view text) { return parse_unsigned<uint32_t>(text); }

}  // namespace kelvarin
