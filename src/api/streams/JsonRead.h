#pragma once
// Lenient readers over simdjson DOM values for the stream backends: every reader takes an optional
// value and gives "absent" for a missing member or another JSON type, never an error.
//
// Thread safety: pure functions.

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::streams {

using JsonValue = std::optional<simdjson::dom::element>;

// The member of an object; absent when `v` is no object or lacks the key.
JsonValue json_member(JsonValue v, std::string_view key);
// The member when it is an object, else absent.
JsonValue json_object_member(JsonValue v, std::string_view key);
// The value at a JSON Pointer (RFC 6901) below `v`.
JsonValue json_at(JsonValue v, std::string_view pointer);

std::optional<std::string_view> json_string(JsonValue v);
std::optional<std::string_view> json_string(JsonValue v, std::string_view key);
std::optional<std::string_view> json_string_at(JsonValue v, std::string_view pointer);
std::optional<bool> json_bool(JsonValue v, std::string_view key);
std::optional<bool> json_bool_at(JsonValue v, std::string_view pointer);

// Whether the value is a JSON integer of at least 0.
bool json_is_nonneg_int(JsonValue v);
// The value when it is a JSON integer of at least 0, else 0.
uint64_t json_nonneg_int(JsonValue v);

// The elements of an array member (none when absent or not an array).
std::vector<simdjson::dom::element> json_array(JsonValue v, std::string_view key);
// The elements of an array value.
std::vector<simdjson::dom::element> json_elements(JsonValue v);

// An InnerTube text: a string itself, else an object's simpleText, its runs' texts joined, or its
// content string; "" otherwise.
std::string json_text_of(JsonValue v);

}  // namespace kelvarin::streams
