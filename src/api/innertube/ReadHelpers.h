#pragma once
// Small readers shared by the InnerTube answer readers of this folder.
//
// Thread safety: pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "model/JsonHelpers.h"
#include "model/JsonView.h"

namespace kelvarin::innertube_detail {

// The value of a JSON number of any kind (signed, unsigned or floating) as a double.
std::optional<double> number_value(JsonView value);

// A JSON number of any kind, or a JSON text that reads whole as a decimal floating-point number
// ("inf" and "nan" are not numbers).
std::optional<double> number_or_numeric_text(JsonView value);

// text_of the value, absent when that is empty.
std::optional<std::string> non_empty_text(JsonView value);

// An owned copy of the value when it is a JSON text.
inline std::optional<std::string> string_of(JsonView value) { return value.string_copy(); }

// Splits a text at runs of Unicode white space; no empty words.
std::vector<std::string_view> unicode_words(std::string_view text);

// True when the text contains `needle`.
inline bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

inline bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

}  // namespace kelvarin::innertube_detail
