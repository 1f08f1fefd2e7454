#pragma once
// Parses JSON written inline in a test; a syntax error fails the test and yields null.

#include "model/JsonView.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kelvarin::test {

inline JsonDocument json(std::string_view text) {
  auto doc = JsonDocument::parse(text);
  if (!doc.ok()) {
    ADD_FAILURE() << doc.error().to_string() << " in " << text;
    return std::move(JsonDocument::parse("null").value());
  }
  return std::move(doc).value();
}

}  // namespace kelvarin::test
