#pragma once
// Reading numbers out of community-service answers, where a count may arrive as an integer or a float.
//
// Thread safety: pure functions.

#include "model/JsonView.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace kelvarin::services_detail {

// Any JSON number (signed, unsigned or floating) as a double; nothing for every other value.
inline std::optional<double> json_number(JsonView value) {
  if (!value.present()) return std::nullopt;
  double out = 0;
  if (value.element().get_double().get(out) != simdjson::SUCCESS) return std::nullopt;
  return out;
}

// A double truncated toward zero into the unsigned range: negatives give 0, values past the range the
// largest count.
inline uint64_t saturating_count(double value) {
  if (!(value > 0)) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

}  // namespace kelvarin::services_detail
