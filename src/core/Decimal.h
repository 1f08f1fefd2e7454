#pragma once
// Strict readers of unsigned decimal numbers as they appear in player answers, playlists, request
// heads and message templates: one optional leading "+", then one or more ASCII digits, nothing
// else, no overflow.
//
// Thread safety: pure functions.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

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

inline std::optional<uint64_t> parse_u64(std::string_view text) { return parse_unsigned<uint64_t>(text); }
inline std::optional<uint32_t> parse_u32(std::string_view text) { return parse_unsigned<uint32_t>(text); }

}  // namespace kelvarin
