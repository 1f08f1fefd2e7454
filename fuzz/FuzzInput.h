#pragma once
// Shared pieces of the fuzz targets: the input as text, and a JSON document of it when it parses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/JsonView.h"

namespace kelvarin::fuzz {

inline std::string_view text_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline std::optional<JsonDocument> json_of(std::string_view text) {
  auto doc = JsonDocument::parse(text);
  if (!doc) return std::nullopt;
  return std::move(doc).value();
}

// Splits an input into two parts at its first NUL byte (the whole input and "" when there is none),
// for readers that take two texts.
inline std::pair<std::string_view, std::string_view> two_parts(std::string_view text) {
  size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return {text, {}};
  return {text.substr(0, nul), text.substr(nul + 1)};
}

}  // namespace kelvarin::fuzz
