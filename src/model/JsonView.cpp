/*
 * Lookups over a parsed simdjson document, and the parsing that produces one. A lookup tests
 * presence, asks simdjson for the wanted kind and turns an error code into an absent view or empty
 * optional, so chained calls simply carry absence forward. Parsing borrows a parser from a
 * mutex-guarded pool, and the resulting document holds it because the parsed values live in the
 * parser's memory. When the document goes away, its handle's deleter offers the parser back to the
 * pool.
 */
#include "model/JsonView.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

namespace kelvarin {
namespace {

// An empty object and an empty array that live for the whole process, handed out by members()
// and elements() for values of another kind so callers can always iterate.
struct EmptyContainers {
  // One parser per container: parsing again with the same parser would overwrite the document that
  // the first container points into.
  simdjson::dom::parser object_parser;
  simdjson::dom::parser array_parser;
  simdjson::dom::object object;
  simdjson::dom::array array;

  EmptyContainers() {
    simdjson::dom::element e;
    // Parsing these two literals cannot fail; should it ever, the default (invalid) containers stay.
    if (object_parser.parse(std::string_view("{}")).get(e) == simdjson::SUCCESS &&
        e.get_object().get(object) != simdjson::SUCCESS)
      object = {};
    if (array_parser.parse(std::string_view("[]")).get(e) == simdjson::SUCCESS &&
        e.get_array().get(array) != simdjson::SUCCESS)
      array = {};
  }
};

const EmptyContainers& empty_containers() {
  // Deliberately not destroyed, so empty ranges stay iterable during static destruction; the
  // static's initialisation is thread-safe.
  static const EmptyContainers* containers = new EmptyContainers();
  return *containers;
}

// A reference token with "~1" read as "/" and "~0" as "~"; false for any other "~".
bool unescape_pointer_token(std::string_view token, std::string& out) {
  out.clear();
  for (size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '~') {
      out += token[i];
      continue;
    }
    if (i + 1 == token.size()) return false;
    // Consumes both characters in a single left-to-right pass, so "~01" becomes "~1" and is not
    // decoded a second time into "/".
    const char next = token[++i];
    if (next == '0') out += '~';
    else if (next == '1') out += '/';
    else return false;
  }
  return true;
}

// An array index token: decimal digits without a leading zero ("0" itself is one); none for "-"
// (the place after the last element), other text, or a number too large for an index.
std::optional<size_t> pointer_index(std::string_view token) {
  if (token.empty() || (token.size() > 1 && token.front() == '0')) return std::nullopt;
  size_t index = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    const size_t digit = static_cast<size_t>(c - '0');
    // Tests before multiplying, since size_t would wrap silently. With 64 bits, index
    // 1844674407370955161 may still take digit 5, the maximum, but not 6.
    if (index > (std::numeric_limits<size_t>::max() - digit) / 10) return std::nullopt;
    index = index * 10 + digit;
  }
  return index;
}

}  // namespace

JsonView JsonView::operator[](std::string_view key) const {
  if (!m_present) return {};
  simdjson::dom::object obj;
  if (m_element.get_object().get(obj) != simdjson::SUCCESS) return {};
  simdjson::dom::element e;
  if (obj.at_key(key).get(e) != simdjson::SUCCESS) return {};
  return e;
}

JsonView JsonView::operator[](size_t index) const {
  if (!m_present) return {};
  simdjson::dom::array arr;
  if (m_element.get_array().get(arr) != simdjson::SUCCESS) return {};
  simdjson::dom::element e;
  // simdjson walks the array from its start to reach an index, so loops over a whole array should
  // use elements() instead.
  if (arr.at(index).get(e) != simdjson::SUCCESS) return {};
  return e;
}

JsonView JsonView::at_pointer(std::string_view pointer) const {
  if (!m_present) return {};
  if (pointer.empty()) return *this;
  if (pointer.front() != '/') return {};
  // Step by step, each step one member or element: the pointers the parsers ask for are many and
  // short, and simdjson's own lookup pays for a recursion and a search for escapes per step.
  simdjson::dom::element at = m_element;
  // Outlives each step's token, which may point into it until the member lookup is done.
  std::string unescaped;
  while (!pointer.empty()) {
    // At the top of the loop the pointer starts with '/': checked above for the first step, and
    // later because the cut below stops right before the next one.
    pointer.remove_prefix(1);  // the '/'
    // Without a further '/', find gives npos and min turns it into the rest of the text. "/a/0"
    // yields "a", then "0"; a lone "/" yields an empty token, which names the member "".
    const size_t end = std::min(pointer.find('/'), pointer.size());
    std::string_view token = pointer.substr(0, end);
    pointer.remove_prefix(end);
    simdjson::dom::object object;
    simdjson::dom::array array;
    if (at.get_object().get(object) == simdjson::SUCCESS) {
      // Only object keys need decoding; in an array, a token with '~' is refused by pointer_index
      // because it is not all digits.
      if (token.find('~') != std::string_view::npos) {
        if (!unescape_pointer_token(token, unescaped)) return {};
        token = unescaped;
      }
      if (object.at_key(token).get(at) != simdjson::SUCCESS) return {};
    } else if (at.get_array().get(array) == simdjson::SUCCESS) {
      auto index = pointer_index(token);
      if (!index || array.at(*index).get(at) != simdjson::SUCCESS) return {};
    } else {
      return {};
    }
  }
  return at;
}

std::optional<std::string_view> JsonView::string() const {
  if (!m_present) return std::nullopt;
  std::string_view s;
  if (m_element.get_string().get(s) != simdjson::SUCCESS) return std::nullopt;
  return s;
}

std::optional<std::string> JsonView::string_copy() const {
  auto s = string();
  if (!s) return std::nullopt;
  return std::string(*s);
}

std::optional<bool> JsonView::boolean() const {
  if (!m_present) return std::nullopt;
  bool b = false;
  if (m_element.get_bool().get(b) != simdjson::SUCCESS) return std::nullopt;
  return b;
}

std::optional<uint64_t> JsonView::uint() const {
  switch (kind()) {
    case JsonKind::Int: {
      int64_t v = 0;
      // Most non-negative integers arrive here, since simdjson uses the unsigned kind only above
      // the signed range: 5 is an Int, 9223372036854775808 a UInt.
      if (m_element.get_int64().get(v) != simdjson::SUCCESS || v < 0) return std::nullopt;
      return static_cast<uint64_t>(v);
    }
    case JsonKind::UInt: {
      uint64_t v = 0;
      if (m_element.get_uint64().get(v) != simdjson::SUCCESS) return std::nullopt;
      return v;
    }
    default: return std::nullopt;
  }
}

std::optional<int64_t> JsonView::int64() const {
  if (kind() != JsonKind::Int) return std::nullopt;
  int64_t v = 0;
  if (m_element.get_int64().get(v) != simdjson::SUCCESS) return std::nullopt;
  return v;
}

std::optional<double> JsonView::number() const {
  switch (kind()) {
    case JsonKind::Int:
    case JsonKind::UInt:
    case JsonKind::Double: {
      double d = 0;
      // simdjson converts both integer kinds here, so magnitudes above 2^53 may be rounded:
      // 9007199254740993 reads as 9007199254740992.
      if (m_element.get_double().get(d) != simdjson::SUCCESS) return std::nullopt;
      return d;
    }
    default: return std::nullopt;
  }
}

simdjson::dom::object JsonView::members() const {
  simdjson::dom::object obj;
  if (m_present && m_element.get_object().get(obj) == simdjson::SUCCESS) return obj;
  return empty_containers().object;
}

simdjson::dom::array JsonView::elements() const {
  simdjson::dom::array arr;
  if (m_present && m_element.get_array().get(arr) == simdjson::SUCCESS) return arr;
  return empty_containers().array;
}

size_t JsonView::size() const {
  if (!m_present) return 0;
  simdjson::dom::object obj;
  // simdjson saturates this count at 0xFFFFFF, for arrays too, so that value means "at least this
  // many".
  if (m_element.get_object().get(obj) == simdjson::SUCCESS) return obj.size();
  simdjson::dom::array arr;
  if (m_element.get_array().get(arr) == simdjson::SUCCESS) return arr.size();
  return 0;
}

std::string JsonView::to_json() const {
  if (!m_present) return {};
  return simdjson::minify(m_element);
}

namespace {

struct ParserPool {
  std::mutex mutex;
  std::vector<std::unique_ptr<simdjson::dom::parser>> kept;
};

ParserPool& parser_pool() {
  static ParserPool* const pool = new ParserPool();  // never destroyed: documents may outlive main()
  return *pool;
}

}  // namespace

void JsonDocument::ParserReturn::operator()(simdjson::dom::parser* parser) const {
  // Takes ownership first, so that every early return, and a full pool, deletes the parser. Being
  // declared before the lock, it is destroyed after the mutex is released.
  std::unique_ptr<simdjson::dom::parser> owned(parser);
  if (!owned || owned->capacity() > kKeptParserBytes) return;
  ParserPool& pool = parser_pool();
  std::lock_guard lock(pool.mutex);
  if (pool.kept.size() < kKeptParsers) pool.kept.push_back(std::move(owned));
}

JsonDocument::ParserHandle JsonDocument::take_parser() {
  ParserPool& pool = parser_pool();
  {
    std::lock_guard lock(pool.mutex);
    if (!pool.kept.empty()) {
      // The pool's pointer has the ordinary deleter, so ownership moves into a handle that returns
      // the parser here on release. The slot left behind is null and is popped. The last parser
      // returned goes out first.
      ParserHandle parser(pool.kept.back().release());
      pool.kept.pop_back();
      return parser;
    }
  }
  // Reached with the mutex already released, so allocating does not hold up other threads.
  return ParserHandle(new simdjson::dom::parser());
}

Result<JsonDocument> JsonDocument::parse_padded(const char* data, size_t size, bool padded) {
  JsonDocument doc;
  // The parser sits on the heap, so moving the document leaves its root valid. On a parse error
  // the local document's destruction hands the parser back.
  doc.m_parser = take_parser();
  simdjson::dom::element root;
  // The third argument asks simdjson to copy the text into a padded buffer, needed unless the
  // caller guarantees readable bytes past the end.
  auto err = doc.m_parser->parse(data, size, !padded).get(root);
  if (err != simdjson::SUCCESS) return Error::format("invalid JSON: {}", simdjson::error_message(err));
  doc.m_root = root;
  return doc;
}

Result<JsonDocument> JsonDocument::parse(std::string_view text) {
  return parse_padded(text.data(), text.size(), false);
}

Result<JsonDocument> JsonDocument::parse_in_place(std::string& text) {
  // Growing may move the buffer, so data() is read only afterwards. The DOM keeps its own copy of
  // strings, so the text need not outlive this call.
  if (text.capacity() < text.size() + simdjson::SIMDJSON_PADDING)
    text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  return parse_padded(text.data(), text.size(), true);
}

}  // namespace kelvarin
