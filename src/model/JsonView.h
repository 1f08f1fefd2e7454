#pragma once
// Reading JSON documents: a parsed document and a small, never-throwing view over its values.
//
// Every JSON text the program reads goes through simdjson's DOM: members stay in document order with
// duplicates visible, integers are told from floats, UTF-8 is validated and nesting depth is capped.
// JsonView wraps one simdjson element (or nothing) so that parsers can chain lookups such as
// v["a"]["b"][0].string() without checking each step: a missing member, an index past the end or a
// value of the wrong kind gives an absent view or an empty optional, never an exception.
//
// Thread safety: a JsonDocument and the views into it are read-only after parsing and may be read
// from several threads at once; a view must not outlive its document.

#include "core/Result.h"

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// How deep our own recursive walks (key searches, the item walk, advertisement tests) go into a
// document. Real InnerTube answers nest about 60 levels; deeper subtrees are not visited, so a
// hostile document cannot exhaust a worker thread's stack.
inline constexpr int kMaxJsonWalkDepth = 256;

// Marks a walk over a whole document: the compiler inlines every call in it, simdjson's step over
// each member or element included, which it otherwise leaves out of line.
#if defined(__GNUC__)
#define KEL_FLATTEN __attribute__((flatten))
#else
#define KEL_FLATTEN
#endif

enum class JsonKind { Missing, Null, Bool, Int, UInt, Double, String, Array, Object };

class JsonView {
 public:
  JsonView() = default;
  JsonView(simdjson::dom::element e) : m_element(e), m_present(true) {}  // NOLINT: implicit by design

  bool present() const { return m_present; }
  explicit operator bool() const { return m_present; }

  // The kind of the value. Int is a signed integer as simdjson stores it (every integer that fits
  // 64 signed bits, negative or not), UInt one above that range, Double any number written with a
  // fraction or an exponent.
  JsonKind kind() const {
    if (!m_present) return JsonKind::Missing;
    switch (m_element.type()) {
      case simdjson::dom::element_type::ARRAY: return JsonKind::Array;
      case simdjson::dom::element_type::OBJECT: return JsonKind::Object;
      case simdjson::dom::element_type::INT64: return JsonKind::Int;
      case simdjson::dom::element_type::UINT64: return JsonKind::UInt;
      case simdjson::dom::element_type::DOUBLE: return JsonKind::Double;
      case simdjson::dom::element_type::STRING: return JsonKind::String;
      case simdjson::dom::element_type::BOOL: return JsonKind::Bool;
      case simdjson::dom::element_type::NULL_VALUE: return JsonKind::Null;
    }
    return JsonKind::Missing;
  }
  bool is_null() const { return kind() == JsonKind::Null; }
  bool is_bool() const { return kind() == JsonKind::Bool; }
  bool is_string() const { return kind() == JsonKind::String; }
  bool is_array() const { return kind() == JsonKind::Array; }
  bool is_object() const { return kind() == JsonKind::Object; }
  // An integer of either kind (no fraction, no exponent).
  bool is_integer() const {
    auto k = kind();
    return k == JsonKind::Int || k == JsonKind::UInt;
  }

  // The first member named `key` in document order; absent when this is not an object or has none.
  JsonView operator[](std::string_view key) const;
  // Element `index` of an array; absent when this is not an array or it is too short.
  JsonView operator[](size_t index) const;
  // The value at a JSON Pointer (RFC 6901) below this one; "" is the value itself, a pointer not
  // starting with "/" finds nothing.
  JsonView at_pointer(std::string_view pointer) const;

  // The text, when this is a JSON string. The view points into the document.
  std::optional<std::string_view> string() const;
  // An owned copy of the text, when this is a JSON string.
  std::optional<std::string> string_copy() const;
  std::optional<bool> boolean() const;
  // A non-negative integer; floats (even 480.0), negative numbers and numeric texts give nothing.
  std::optional<uint64_t> uint() const;
  // An integer that fits 64 signed bits.
  std::optional<int64_t> int64() const;
  // Any JSON number (signed, unsigned or with a fraction or exponent) as a double; nothing for
  // every other value, numeric texts included.
  std::optional<double> number() const;

  // The members of an object in document order (an empty object for any other value), as
  // simdjson key_value_pair {key, value}.
  simdjson::dom::object members() const;
  // The elements of an array in order (an empty array for any other value).
  simdjson::dom::array elements() const;
  // Number of members or elements; 0 for other values.
  size_t size() const;

  // The value written back out as compact JSON text; "" when absent.
  std::string to_json() const;

  // The underlying element; only meaningful when present().
  simdjson::dom::element element() const { return m_element; }

 private:
  simdjson::dom::element m_element;
  bool m_present = false;
};

// A parsed JSON text that owns its memory; views into it stay valid while it lives.
//
// The parsers behind documents are recycled: a released document's parser, with its capacity,
// goes back to a small process-wide pool (kKeptParsers, each sized for at most kKeptParserBytes of
// text) and the next parse takes it, so parsing a large answer again touches no fresh memory.
class JsonDocument {
 public:
  static constexpr size_t kKeptParsers = 4;
  static constexpr size_t kKeptParserBytes = 8u << 20;

  // Parses a whole text: one JSON value, optionally surrounded by white space. Fails with
  // "invalid JSON: ..." on a syntax error, invalid UTF-8, nesting beyond simdjson's depth cap
  // or trailing content. The parser reads from a padded copy of the text.
  static Result<JsonDocument> parse(std::string_view text);
  // The same, reading `text` where it lies: its capacity is grown (once, when short) to hold the
  // parser's padding after the text, whose value it leaves unchanged.
  static Result<JsonDocument> parse_in_place(std::string& text);

  JsonView root() const { return m_root; }

 private:
  struct ParserReturn {
    void operator()(simdjson::dom::parser* parser) const;
  };
  using ParserHandle = std::unique_ptr<simdjson::dom::parser, ParserReturn>;
  static ParserHandle take_parser();
  static Result<JsonDocument> parse_padded(const char* data, size_t size, bool padded);

  ParserHandle m_parser;
  simdjson::dom::element m_root;
};

}  // namespace kelvarin
