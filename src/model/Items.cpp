#include "model/ItemsJson.h"

#include "model/JsonView.h"

#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define KELVARIN_ITEMS_SSE2 1
#endif

namespace kelvarin {
namespace {

using ojson = nlohmann::ordered_json;
using namespace std::string_view_literals;

// ---- writing ----

ojson opt(const std::optional<std::string>& v) { return v ? ojson(*v) : ojson(nullptr); }
template <typename T>
ojson opt_num(const std::optional<T>& v) {
  return v ? ojson(*v) : ojson(nullptr);
}

// Compact, non-ASCII as is, invalid UTF-8 replaced rather than thrown on: writing must not fail.
std::string dump_compact(const ojson& v) { return v.dump(-1, ' ', false, ojson::error_handler_t::replace); }

// The record writers below produce the bytes of dump_compact() over the *_to_value() form without
// building it: the stores write tens of thousands of records in a row.

// Where a JSON string's bytes stop standing for themselves: the index of the first quotation mark,
// backslash or byte below 0x20 at or after `i` (n when none), and whether a byte at or above 0x80
// came before it. Sixteen bytes at a time where the processor allows.
struct StringScan {
  size_t at;
  bool non_ascii;
};

StringScan scan_string_bytes(const char* p, size_t i, size_t n) {
  unsigned high = 0;
#ifdef KELVARIN_ITEMS_SSE2
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  for (; n - i >= 16; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, last_control), x);
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)), control);
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(special));
    const auto tops = static_cast<unsigned>(_mm_movemask_epi8(x));
    if (stops != 0) {
      high |= tops & ((stops & (0u - stops)) - 1);  // the bytes before the first stop
      return {i + static_cast<size_t>(std::countr_zero(stops)), high != 0};
    }
    high |= tops;
  }
#else
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  uint64_t seen = 0;
  for (; n - i >= 8; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    const uint64_t below_space = (w - kOnes * 0x20) & ~w & kHigh;
    if ((below_space | has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\'))) != 0) break;
    seen |= w;
  }
  high = (seen & kHigh) != 0;
#endif
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c == '"' || c == '\\') break;
    high |= c & 0x80u;
  }
  return {i, high != 0};
}

// Bytes copied into a JSON string as they are: printable ASCII but the quotation mark and the
// backslash. Everything else needs a look (an escape, or a UTF-8 sequence to check).
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return t;
}();

// At p (n > 0 bytes left, p[0] >= 0x80): true with `len` its length when a well-formed UTF-8
// sequence starts there (no overlong form, no surrogate, nothing above U+10FFFF). Otherwise false
// with `len` the bytes of its longest well-formed beginning (at least 1): those bytes become one
// U+FFFD and the byte that broke the sequence is read again on its own, as nlohmann's dump does.
bool utf8_sequence(const unsigned char* p, size_t n, size_t& len) {
  const unsigned char lead = p[0];
  size_t follow = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    follow = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    follow = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    follow = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    len = 1;
    return false;
  }
  for (size_t i = 1; i <= follow; ++i) {
    if (i == n || p[i] < lo || p[i] > hi) {
      len = i;
      return false;
    }
    lo = 0x80;
    hi = 0xBF;
  }
  len = follow + 1;
  return true;
}

// Whether any of the 8 bytes in `w` is not a plain byte: at or above 0x80, below 0x20, a quotation
// mark or a backslash. Exact about "any", not about which one.
constexpr bool has_special_byte(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const uint64_t below_space = (w - kOnes * 0x20) & ~w & kHigh;
  return ((w & kHigh) | below_space | has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\'))) != 0;
}

void append_escape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': out.append("\\\"", 2); break;
    case '\\': out.append("\\\\", 2); break;
    case '\b': out.append("\\b", 2); break;
    case '\t': out.append("\\t", 2); break;
    case '\n': out.append("\\n", 2); break;
    case '\f': out.append("\\f", 2); break;
    case '\r': out.append("\\r", 2); break;
    default: {
      const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(esc, sizeof esc);
      break;
    }
  }
}

// The body of a string literal for text holding ill-formed UTF-8, sequence by sequence.
void append_repairing(std::string& out, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t copied = 0;  // bytes before this index are in `out`
  size_t i = 0;
  for (;;) {
    for (; n - i >= 8; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, sizeof w);
      if (has_special_byte(w)) break;
    }
    while (i < n && kPlainByte[p[i]]) ++i;
    if (i == n) break;
    const unsigned char c = p[i];
    size_t len = 1;
    if (c >= 0x80 && utf8_sequence(p + i, n - i, len)) {
      i += len;  // copied with the run it belongs to
      continue;
    }
    out.append(s.data() + copied, i - copied);
    if (c < 0x80) append_escape(out, c);
    else out.append("\xEF\xBF\xBD", 3);
    i += len;
    copied = i;
  }
  out.append(s.data() + copied, n - copied);
}

// A JSON string literal: the quotation mark and the backslash escaped, backspace, tab, line feed,
// form feed and carriage return as their short escapes, every other byte below 0x20 as \u00xx in
// lowercase hexadecimal, all else as it is, with U+FFFD for ill-formed UTF-8.
void append_string(std::string& out, std::string_view s) {
  const char* p = s.data();
  const size_t n = s.size();
  out.push_back('"');
  size_t copied = 0;         // bytes before this index are in `out`
  size_t i = 0;              // a character boundary
  bool well_formed = false;  // the UTF-8 from here on has been checked
  for (;;) {
    const StringScan scan = scan_string_bytes(p, i, n);
    if (scan.non_ascii && !well_formed) {
      if (!simdjson::validate_utf8(p + i, n - i)) {
        out.append(p + copied, i - copied);
        append_repairing(out, s.substr(i));
        out.push_back('"');
        return;
      }
      well_formed = true;
    }
    i = scan.at;
    if (i == n) break;
    out.append(p + copied, i - copied);
    append_escape(out, static_cast<unsigned char>(p[i]));
    copied = ++i;
  }
  out.append(p + copied, n - copied);
  out.push_back('"');
}

void append_opt_string(std::string& out, const std::optional<std::string>& s) {
  if (s) append_string(out, *s);
  else out.append("null", 4);
}

template <typename T>
void append_opt_integer(std::string& out, const std::optional<T>& n) {
  if (!n) {
    out.append("null", 4);
    return;
  }
  const fmt::format_int digits(*n);
  out.append(digits.data(), digits.size());
}

void append_flag(std::string& out, bool b) {
  if (b) out.append("true", 4);
  else out.append("false", 5);
}

size_t text_size(const std::optional<std::string>& s) { return s ? s->size() : 0; }

// Keys and punctuation take 241 bytes, numbers and flags at most 50, the texts' quotes 20; escapes
// may need more.
size_t video_json_estimate(const VideoItem& v) {
  return 320 + v.id.size() + v.title.size() + v.channel_name.size() + text_size(v.channel_id) +
         text_size(v.channel_avatar) + v.thumbnail.size() + text_size(v.compact_thumbnail) +
         text_size(v.duration_text) + text_size(v.views_text) + text_size(v.published_text) +
         text_size(v.description_snippet);
}

void append_video(std::string& out, const VideoItem& v) {
  out.append("{\"id\":"sv);
  append_string(out, v.id);
  out.append(",\"title\":"sv);
  append_string(out, v.title);
  out.append(",\"channel_name\":"sv);
  append_string(out, v.channel_name);
  out.append(",\"channel_id\":"sv);
  append_opt_string(out, v.channel_id);
  out.append(",\"channel_avatar\":"sv);
  append_opt_string(out, v.channel_avatar);
  out.append(",\"thumbnail\":"sv);
  append_string(out, v.thumbnail);
  out.append(",\"compact_thumbnail\":"sv);
  append_opt_string(out, v.compact_thumbnail);
  out.append(",\"duration_text\":"sv);
  append_opt_string(out, v.duration_text);
  out.append(",\"duration_secs\":"sv);
  append_opt_integer(out, v.duration_secs);
  out.append(",\"views_text\":"sv);
  append_opt_string(out, v.views_text);
  out.append(",\"published_text\":"sv);
  append_opt_string(out, v.published_text);
  out.append(",\"published_ts\":"sv);
  append_opt_integer(out, v.published_ts);
  out.append(",\"description_snippet\":"sv);
  append_opt_string(out, v.description_snippet);
  out.append(",\"is_live\":"sv);
  append_flag(out, v.is_live);
  out.append(",\"is_short\":"sv);
  append_flag(out, v.is_short);
  out.append(",\"is_upcoming\":"sv);
  append_flag(out, v.is_upcoming);
  out.push_back('}');
}

// ---- reading ----

std::string_view kind_phrase(JsonKind k) {
  switch (k) {
    case JsonKind::Missing: return "nothing";
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return "a boolean";
    case JsonKind::Int:
    case JsonKind::UInt: return "an integer";
    case JsonKind::Double: return "a number with a fraction or an exponent";
    case JsonKind::String: return "a string";
    case JsonKind::Array: return "an array";
    case JsonKind::Object: return "an object";
  }
  return "an unknown value";
}

using simdjson::dom::element;

JsonKind kind_of(element e) { return JsonView(e).kind(); }

Error type_error(std::string_view field, std::string_view expected, element found) {
  return Error::format("invalid type for field `{}`: expected {}, found {}", field, expected,
                       kind_phrase(kind_of(found)));
}

Status read_text(element v, std::string_view field, std::string& out) {
  std::string_view s;
  if (v.get_string().get(s) != simdjson::SUCCESS) return type_error(field, "a string", v);
  out.assign(s);
  return {};
}

Status read_opt_text(element v, std::string_view field, std::optional<std::string>& out) {
  std::string_view s;
  if (v.get_string().get(s) == simdjson::SUCCESS) {
    out.emplace(s);
    return {};
  }
  if (v.is_null()) {
    out.reset();
    return {};
  }
  return type_error(field, "a string or null", v);
}

Status read_flag(element v, std::string_view field, bool& out) {
  if (v.get_bool().get(out) != simdjson::SUCCESS) return type_error(field, "a boolean", v);
  return {};
}

Status read_opt_u64(element v, std::string_view field, std::optional<uint64_t>& out) {
  switch (v.type()) {
    case simdjson::dom::element_type::NULL_VALUE: out.reset(); return {};
    case simdjson::dom::element_type::INT64: {
      int64_t n = 0;
      if (v.get_int64().get(n) != simdjson::SUCCESS || n < 0)
        return Error::format("invalid value for field `{}`: expected an unsigned integer", field);
      out = static_cast<uint64_t>(n);
      return {};
    }
    case simdjson::dom::element_type::UINT64: {
      uint64_t n = 0;
      if (v.get_uint64().get(n) != simdjson::SUCCESS) break;
      out = n;
      return {};
    }
    default: break;
  }
  return type_error(field, "an unsigned integer or null", v);
}

Status read_opt_i64(element v, std::string_view field, std::optional<int64_t>& out) {
  switch (v.type()) {
    case simdjson::dom::element_type::NULL_VALUE: out.reset(); return {};
    case simdjson::dom::element_type::INT64: {
      int64_t n = 0;
      if (v.get_int64().get(n) != simdjson::SUCCESS) break;
      out = n;
      return {};
    }
    case simdjson::dom::element_type::UINT64:
      return Error::format("invalid value for field `{}`: integer out of range", field);
    default: break;
  }
  return type_error(field, "an integer or null", v);
}

// Walks the members of a record object in document order, hands each known one (by its index in
// `names`) to `read`, and reports keys given twice and, at the end, the first missing required one.
// Stored records have their keys in declaration order, so the key after the last one found is
// tried first.
template <size_t N, typename ReadField>
Status read_record(JsonView value, std::string_view record, const std::array<std::string_view, N>& names,
                   const std::bitset<N>& required, ReadField&& read) {
  simdjson::dom::object object;
  if (!value.present() || value.element().get_object().get(object) != simdjson::SUCCESS)
    return Error::format("invalid type: expected {} object, found {}", record, kind_phrase(value.kind()));
  std::bitset<N> seen;
  size_t next = 0;
  for (auto member : object) {
    size_t i = next;
    if (i >= N || names[i] != member.key) {
      i = 0;
      while (i < N && names[i] != member.key) ++i;
      if (i == N) continue;
    }
    if (seen[i]) return Error::format("duplicate field `{}`", names[i]);
    seen[i] = true;
    next = i + 1;
    KEL_TRY_STATUS(read(i, member.value));
  }
  if ((seen & required) != required) {
    for (size_t i = 0; i < N; ++i) {
      if (required[i] && !seen[i]) return Error::format("missing field `{}`", names[i]);
    }
  }
  return {};
}

constexpr std::array<std::string_view, 16> kVideoFields = {
    "id",         "title",          "channel_name", "channel_id",     "channel_avatar",
    "thumbnail",  "compact_thumbnail", "duration_text", "duration_secs", "views_text",
    "published_text", "published_ts", "description_snippet", "is_live", "is_short", "is_upcoming"};
const std::bitset<16> kVideoRequired("1110000000100111");  // bit 0 is the rightmost character

constexpr std::array<std::string_view, 7> kChannelFields = {
    "id", "name", "avatar", "handle", "subscribers_text", "video_count_text", "description"};
const std::bitset<7> kChannelRequired("0000011");

constexpr std::array<std::string_view, 7> kPlaylistFields = {
    "id", "title", "thumbnail", "channel_name", "channel_id", "video_count_text", "first_video_id"};
const std::bitset<7> kPlaylistRequired("0000011");

// One parser per thread for the text readers: the store reads thousands of rows in a row, and a
// parser keeps its buffers between documents. Nothing read through it outlives the call.
simdjson::dom::parser& thread_parser() {
  thread_local simdjson::dom::parser parser;
  return parser;
}

template <typename Reader>
auto parse_text_with(std::string_view text, Reader&& reader) -> decltype(reader(JsonView())) {
  simdjson::dom::element root;
  auto err = thread_parser().parse(text.data(), text.size(), true).get(root);
  if (err != simdjson::SUCCESS) return Error::format("invalid JSON: {}", simdjson::error_message(err));
  return reader(JsonView(root));
}

// ---- reading the stored form directly ----
//
// The stores read back what write_video_item_json() wrote, tens of thousands of rows at a time.
// StoredForm reads exactly that form (keys in declaration order, no white space, texts with no
// raw control byte and only the escapes the writer makes, integers of at most 18 digits without a
// leading zero) straight into a record, with no parse tree. Anything else makes it give up, and
// the text goes to the general reader, which then gives the same record or its error: every text
// the stored form accepts is valid JSON that the general reader reads to the same values.
class StoredForm {
 public:
  explicit StoredForm(std::string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {}
  // Reading into views: a text with escapes is decoded onto the end of `scratch`, which is given
  // room for the whole text first, so no view into it moves.
  StoredForm(std::string_view text, std::string& scratch) : StoredForm(text) {
    scratch.clear();
    if (scratch.capacity() < text.size()) scratch.reserve(text.size());
    m_scratch = &scratch;
  }

  // A fixed piece of text, such as a key with its quotes and punctuation.
  template <size_t N>
  bool literal(const char (&s)[N]) {
    constexpr size_t n = N - 1;
    if (static_cast<size_t>(m_end - m_p) < n || !same_bytes<n>(m_p, s)) return false;
    m_p += n;
    return true;
  }

  bool text(std::string& out) {
    std::string_view view;
    out.clear();
    if (!string_view_into(view, out)) return false;
    if (view.data() != out.data()) out.assign(view);
    return true;
  }
  bool text(std::string_view& out) { return string_view_into(out, *m_scratch); }

  template <typename Text>
  bool opt_text(std::optional<Text>& out) {
    if (literal("null")) {
      out.reset();
      return true;
    }
    if (!out) out.emplace();
    return text(*out);
  }

  bool flag(bool& out) {
    if (literal("true")) out = true;
    else if (literal("false")) out = false;
    else return false;
    return true;
  }

  // Unsigned or signed: a negative duration is an error the general reader words.
  template <typename T>
  bool opt_integer(std::optional<T>& out) {
    if (literal("null")) {
      out.reset();
      return true;
    }
    const bool negative = std::is_signed_v<T> && m_p != m_end && *m_p == '-';
    const char* digits = m_p + (negative ? 1 : 0);
    const char* p = digits;
    uint64_t value = 0;
    while (p != m_end && *p >= '0' && *p <= '9' && p - digits < 19) value = value * 10 + static_cast<uint64_t>(*p++ - '0');
    const ptrdiff_t count = p - digits;
    // "-0" and the longest numbers are left to the general reader, and so is a leading zero.
    if (count == 0 || count > 18 || (*digits == '0' && (count > 1 || negative))) return false;
    if constexpr (std::is_signed_v<T>) out = negative ? -static_cast<T>(value) : static_cast<T>(value);
    else out = value;
    m_p = p;
    return true;
  }

  // Only JSON white space up to the end.
  bool at_end() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
    return m_p == m_end;
  }

 private:
  // A string whose escapes are the short ones or \u00 with an ASCII character, as the writers
  // write them, and that holds no raw control byte nor ill-formed UTF-8. Its text is `view`: the
  // bytes themselves when it has no escape, otherwise decoded onto the end of `decoded`.
  bool string_view_into(std::string_view& view, std::string& decoded) {
    if (m_p == m_end || *m_p != '"') return false;
    const char* const start = ++m_p;
    bool non_ascii = skip_plain();
    if (m_p != m_end && *m_p == '"') {  // no escape: the text is the bytes
      if (non_ascii && !simdjson::validate_utf8(start, static_cast<size_t>(m_p - start))) return false;
      view = std::string_view(start, static_cast<size_t>(m_p - start));
      ++m_p;
      return true;
    }
    const size_t first = decoded.size();
    std::string& out = decoded;
    const char* run = start;
    for (;;) {
      if (m_p == m_end) return false;
      if (*m_p == '"') break;
      if (*m_p != '\\' || m_end - m_p < 2) return false;  // a control byte, or the text ends
      out.append(run, static_cast<size_t>(m_p - run));
      char decoded = 0;
      size_t length = 2;
      switch (m_p[1]) {
        case '"': decoded = '"'; break;
        case '\\': decoded = '\\'; break;
        case '/': decoded = '/'; break;
        case 'b': decoded = '\b'; break;
        case 'f': decoded = '\f'; break;
        case 'n': decoded = '\n'; break;
        case 'r': decoded = '\r'; break;
        case 't': decoded = '\t'; break;
        case 'u': {
          const int hi = m_end - m_p >= 6 && m_p[2] == '0' && m_p[3] == '0' ? hex_digit(m_p[4]) : -1;
          const int lo = hi >= 0 ? hex_digit(m_p[5]) : -1;
          if (hi < 0 || hi > 7 || lo < 0) return false;
          decoded = static_cast<char>(hi * 16 + lo);
          length = 6;
          break;
        }
        default: return false;
      }
      out.push_back(decoded);
      m_p += length;
      run = m_p;
      non_ascii = skip_plain() || non_ascii;
    }
    // The escapes are ASCII, so the raw bytes are well-formed exactly when the text is.
    if (non_ascii && !simdjson::validate_utf8(start, static_cast<size_t>(m_p - start))) return false;
    out.append(run, static_cast<size_t>(m_p - run));
    ++m_p;
    view = std::string_view(out).substr(first);
    return true;
  }

  // Past the bytes that stand for themselves in a string: all but the quotation mark, the
  // backslash and the control bytes. True when one of them was at or above 0x80.
  bool skip_plain() {
    const StringScan scan = scan_string_bytes(m_p, 0, static_cast<size_t>(m_end - m_p));
    m_p += scan.at;
    return scan.non_ascii;
  }

  // Whether the n bytes at a and b are the same, n known here, a word at a time.
  template <size_t n>
  static bool same_bytes(const char* a, const char* b) {
    if constexpr (n < 8) {
      return std::memcmp(a, b, n) == 0;
    } else {
      uint64_t diff = 0;
      for (size_t i = 0; i + 8 <= n; i += 8) diff |= load_word(a + i) ^ load_word(b + i);
      if constexpr (n % 8 != 0) diff |= load_word(a + n - 8) ^ load_word(b + n - 8);
      return diff == 0;
    }
  }

  static uint64_t load_word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  const char* m_p;
  const char* m_end;
  std::string* m_scratch = nullptr;
};

// Into a VideoItem or a VideoItemView, whose members have the same names.
template <typename Video>
bool read_stored_video(StoredForm& f, Video& v) {
  return f.literal("{\"id\":") && f.text(v.id) && f.literal(",\"title\":") && f.text(v.title) &&
         f.literal(",\"channel_name\":") && f.text(v.channel_name) && f.literal(",\"channel_id\":") &&
         f.opt_text(v.channel_id) && f.literal(",\"channel_avatar\":") && f.opt_text(v.channel_avatar) &&
         f.literal(",\"thumbnail\":") && f.text(v.thumbnail) && f.literal(",\"compact_thumbnail\":") &&
         f.opt_text(v.compact_thumbnail) && f.literal(",\"duration_text\":") && f.opt_text(v.duration_text) &&
         f.literal(",\"duration_secs\":") && f.opt_integer(v.duration_secs) && f.literal(",\"views_text\":") &&
         f.opt_text(v.views_text) && f.literal(",\"published_text\":") && f.opt_text(v.published_text) &&
         f.literal(",\"published_ts\":") && f.opt_integer(v.published_ts) &&
         f.literal(",\"description_snippet\":") && f.opt_text(v.description_snippet) &&
         f.literal(",\"is_live\":") && f.flag(v.is_live) && f.literal(",\"is_short\":") && f.flag(v.is_short) &&
         f.literal(",\"is_upcoming\":") && f.flag(v.is_upcoming) && f.literal("}");
}

// A stored video text read whole by StoredForm; false when the general reader must read it.
bool read_stored_video_text(std::string_view text, VideoItem& v) {
  StoredForm f(text);
  return read_stored_video(f, v) && f.at_end();
}

// The length of the shortest stored video text: empty texts, the optional values null, the flags
// true. No more videos than a text's length over this fit in it.
constexpr size_t kShortestStoredVideo = 297;

// A stored array of videos ("[", the objects separated by ",", "]") read whole by StoredForm.
// Videos are added after those `out` holds; on false the ones added may be left there.
bool read_stored_videos_text(std::string_view text, std::vector<VideoItem>& out) {
  StoredForm f(text);
  if (!f.literal("[")) return false;
  // A list of its own gets room for as many as the text can hold; one filled from many texts, which
  // has room for the usual count, grows only when a video does not fit.
  const size_t most = text.size() / kShortestStoredVideo + 1;
  if (out.empty() && out.capacity() < most) out.reserve(most);
  if (!f.literal("]")) {
    do {
      if (!read_stored_video(f, out.emplace_back())) return false;
    } while (f.literal(","));
    if (!f.literal("]")) return false;
  }
  return f.at_end();
}

template <typename T, typename ReadOne>
Result<std::vector<T>> read_array(JsonView value, std::string_view what, ReadOne&& read_one) {
  if (!value.is_array())
    return Error::format("invalid type: expected an array of {}, found {}", what, kind_phrase(value.kind()));
  std::vector<T> out;
  out.reserve(value.size());
  size_t index = 0;
  for (auto element : value.elements()) {
    auto one = read_one(JsonView(element));
    if (!one.ok()) return std::move(one).error().context(fmt::format("element {}", index));
    out.push_back(std::move(one).value());
    ++index;
  }
  return out;
}

}  // namespace

std::string_view item_kind_name(ItemKind kind) {
  switch (kind) {
    case ItemKind::Video: return "Video";
    case ItemKind::Channel: return "Channel";
    case ItemKind::Playlist: return "Playlist";
  }
  return "Video";
}

// ---- writing ----

ojson video_item_to_value(const VideoItem& v) {
  ojson o = ojson::object();
  o["id"] = v.id;
  o["title"] = v.title;
  o["channel_name"] = v.channel_name;
  o["channel_id"] = opt(v.channel_id);
  o["channel_avatar"] = opt(v.channel_avatar);
  o["thumbnail"] = v.thumbnail;
  o["compact_thumbnail"] = opt(v.compact_thumbnail);
  o["duration_text"] = opt(v.duration_text);
  o["duration_secs"] = opt_num(v.duration_secs);
  o["views_text"] = opt(v.views_text);
  o["published_text"] = opt(v.published_text);
  o["published_ts"] = opt_num(v.published_ts);
  o["description_snippet"] = opt(v.description_snippet);
  o["is_live"] = v.is_live;
  o["is_short"] = v.is_short;
  o["is_upcoming"] = v.is_upcoming;
  return o;
}

ojson channel_item_to_value(const ChannelItem& c) {
  ojson o = ojson::object();
  o["id"] = c.id;
  o["name"] = c.name;
  o["avatar"] = opt(c.avatar);
  o["handle"] = opt(c.handle);
  o["subscribers_text"] = opt(c.subscribers_text);
  o["video_count_text"] = opt(c.video_count_text);
  o["description"] = opt(c.description);
  return o;
}

ojson playlist_item_to_value(const PlaylistItem& p) {
  ojson o = ojson::object();
  o["id"] = p.id;
  o["title"] = p.title;
  o["thumbnail"] = opt(p.thumbnail);
  o["channel_name"] = opt(p.channel_name);
  o["channel_id"] = opt(p.channel_id);
  o["video_count_text"] = opt(p.video_count_text);
  o["first_video_id"] = opt(p.first_video_id);
  return o;
}

ojson item_to_value(const Item& item) {
  ojson o = ojson::object();
  std::string tag(item_kind_name(item_kind(item)));
  std::visit(
      [&](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        if constexpr (std::is_same_v<T, VideoItem>) o[tag] = video_item_to_value(record);
        else if constexpr (std::is_same_v<T, ChannelItem>) o[tag] = channel_item_to_value(record);
        else o[tag] = playlist_item_to_value(record);
      },
      item);
  return o;
}

ojson items_to_value(const std::vector<Item>& items) {
  ojson a = ojson::array();
  for (const auto& item : items) a.push_back(item_to_value(item));
  return a;
}

std::string write_video_item_json(const VideoItem& video) {
  std::string out;
  out.reserve(video_json_estimate(video));
  append_video(out, video);
  return out;
}

std::string write_playlist_item_json(const PlaylistItem& p) {
  std::string out;
  out.reserve(160 + p.id.size() + p.title.size() + text_size(p.thumbnail) + text_size(p.channel_name) +
              text_size(p.channel_id) + text_size(p.video_count_text) + text_size(p.first_video_id));
  out.append("{\"id\":"sv);
  append_string(out, p.id);
  out.append(",\"title\":"sv);
  append_string(out, p.title);
  out.append(",\"thumbnail\":"sv);
  append_opt_string(out, p.thumbnail);
  out.append(",\"channel_name\":"sv);
  append_opt_string(out, p.channel_name);
  out.append(",\"channel_id\":"sv);
  append_opt_string(out, p.channel_id);
  out.append(",\"video_count_text\":"sv);
  append_opt_string(out, p.video_count_text);
  out.append(",\"first_video_id\":"sv);
  append_opt_string(out, p.first_video_id);
  out.push_back('}');
  return out;
}

std::string write_video_items_json(const std::vector<VideoItem>& videos) {
  size_t estimate = 2;
  for (const auto& v : videos) estimate += video_json_estimate(v) + 1;
  std::string out;
  out.reserve(estimate);
  out.push_back('[');
  for (size_t i = 0; i < videos.size(); ++i) {
    if (i) out.push_back(',');
    append_video(out, videos[i]);
  }
  out.push_back(']');
  return out;
}

// ---- reading ----

namespace {

// Fills `v`, which must start out default, member by member.
Status read_video(JsonView value, VideoItem& v) {
  return read_record(value, "a video", kVideoFields, kVideoRequired, [&](size_t i, element m) -> Status {
    auto name = kVideoFields[i];
    switch (i) {
      case 0: return read_text(m, name, v.id);
      case 1: return read_text(m, name, v.title);
      case 2: return read_text(m, name, v.channel_name);
      case 3: return read_opt_text(m, name, v.channel_id);
      case 4: return read_opt_text(m, name, v.channel_avatar);
      case 5: return read_text(m, name, v.thumbnail);
      case 6: return read_opt_text(m, name, v.compact_thumbnail);
      case 7: return read_opt_text(m, name, v.duration_text);
      case 8: return read_opt_u64(m, name, v.duration_secs);
      case 9: return read_opt_text(m, name, v.views_text);
      case 10: return read_opt_text(m, name, v.published_text);
      case 11: return read_opt_i64(m, name, v.published_ts);
      case 12: return read_opt_text(m, name, v.description_snippet);
      case 13: return read_flag(m, name, v.is_live);
      case 14: return read_flag(m, name, v.is_short);
      default: return read_flag(m, name, v.is_upcoming);
    }
  });
}

}  // namespace

Result<VideoItem> deserialize_video_item(JsonView value) {
  VideoItem v;
  KEL_TRY_STATUS(read_video(value, v));
  return v;
}

Result<ChannelItem> deserialize_channel_item(JsonView value) {
  ChannelItem c;
  KEL_TRY_STATUS(read_record(value, "a channel", kChannelFields, kChannelRequired, [&](size_t i, element m) -> Status {
    auto name = kChannelFields[i];
    switch (i) {
      case 0: return read_text(m, name, c.id);
      case 1: return read_text(m, name, c.name);
      case 2: return read_opt_text(m, name, c.avatar);
      case 3: return read_opt_text(m, name, c.handle);
      case 4: return read_opt_text(m, name, c.subscribers_text);
      case 5: return read_opt_text(m, name, c.video_count_text);
      default: return read_opt_text(m, name, c.description);
    }
  }));
  return c;
}

Result<PlaylistItem> deserialize_playlist_item(JsonView value) {
  PlaylistItem p;
  KEL_TRY_STATUS(
      read_record(value, "a playlist", kPlaylistFields, kPlaylistRequired, [&](size_t i, element m) -> Status {
        auto name = kPlaylistFields[i];
        switch (i) {
          case 0: return read_text(m, name, p.id);
          case 1: return read_text(m, name, p.title);
          case 2: return read_opt_text(m, name, p.thumbnail);
          case 3: return read_opt_text(m, name, p.channel_name);
          case 4: return read_opt_text(m, name, p.channel_id);
          case 5: return read_opt_text(m, name, p.video_count_text);
          default: return read_opt_text(m, name, p.first_video_id);
        }
      }));
  return p;
}

Result<ItemKind> parse_item_variant(std::string_view name) {
  if (name == "Video") return ItemKind::Video;
  if (name == "Channel") return ItemKind::Channel;
  if (name == "Playlist") return ItemKind::Playlist;
  return Error::format("unknown variant `{}`, expected one of `Video`, `Channel`, `Playlist`", name);
}

Result<Item> deserialize_item(JsonView value) {
  if (auto name = value.string()) {
    // Every variant carries a record, so a bare tag is never a whole item.
    KEL_TRY(ItemKind kind, parse_item_variant(*name));
    return Error::format("variant `{}` given without its record", item_kind_name(kind));
  }
  if (!value.is_object())
    return Error::format("invalid type: expected a string or an object, found {}", kind_phrase(value.kind()));
  if (value.size() != 1) return Error::format("expected an item object with exactly one member, found {}", value.size());
  auto member = *value.members().begin();
  KEL_TRY(ItemKind kind, parse_item_variant(member.key));
  switch (kind) {
    case ItemKind::Video: {
      KEL_TRY(auto v, deserialize_video_item(member.value));
      return Item(std::move(v));
    }
    case ItemKind::Channel: {
      KEL_TRY(auto c, deserialize_channel_item(member.value));
      return Item(std::move(c));
    }
    case ItemKind::Playlist: break;
  }
  KEL_TRY(auto p, deserialize_playlist_item(member.value));
  return Item(std::move(p));
}

Result<std::vector<VideoItem>> deserialize_video_items(JsonView value) {
  return read_array<VideoItem>(value, "videos", [](JsonView e) { return deserialize_video_item(e); });
}

Result<std::vector<Item>> deserialize_items(JsonView value) {
  return read_array<Item>(value, "items", [](JsonView e) { return deserialize_item(e); });
}

bool read_stored_video_view(std::string_view text, VideoItemView& out, std::string& scratch) {
  StoredForm f(text, scratch);
  return read_stored_video(f, out) && f.at_end();
}

Status parse_video_item_json_into(std::string_view text, VideoItem& out) {
  if (read_stored_video_text(text, out)) return {};
  out = VideoItem();
  return parse_text_with(text, [&](JsonView v) { return read_video(v, out); });
}

Result<VideoItem> parse_video_item_json(std::string_view text) {
  VideoItem v;
  KEL_TRY_STATUS(parse_video_item_json_into(text, v));
  return v;
}

Result<PlaylistItem> parse_playlist_item_json(std::string_view text) {
  return parse_text_with(text, [](JsonView v) { return deserialize_playlist_item(v); });
}

Result<std::vector<VideoItem>> parse_video_items_json(std::string_view text) {
  std::vector<VideoItem> videos;
  if (read_stored_videos_text(text, videos)) return videos;
  return parse_text_with(text, [](JsonView v) { return deserialize_video_items(v); });
}

Status append_video_items_json(std::string_view text, std::vector<VideoItem>& out) {
  const size_t before = out.size();
  if (read_stored_videos_text(text, out)) return {};
  out.erase(out.begin() + static_cast<ptrdiff_t>(before), out.end());
  KEL_TRY(auto videos, parse_text_with(text, [](JsonView v) { return deserialize_video_items(v); }));
  out.insert(out.end(), std::make_move_iterator(videos.begin()), std::make_move_iterator(videos.end()));
  return {};
}

Result<std::vector<Item>> parse_items_json(std::string_view text) {
  return parse_text_with(text, [](JsonView v) { return deserialize_items(v); });
}

// A value built in memory goes through its compact text: one reader, the same rules (a float
// stays a float there, so 245.0 still fails as a duration).
Result<VideoItem> video_item_from_value(const ojson& value) { return parse_video_item_json(dump_compact(value)); }

Result<ChannelItem> channel_item_from_value(const ojson& value) {
  return parse_text_with(dump_compact(value), [](JsonView v) { return deserialize_channel_item(v); });
}

Result<PlaylistItem> playlist_item_from_value(const ojson& value) {
  return parse_playlist_item_json(dump_compact(value));
}

Result<Item> deserialize_item_value(const ojson& value) {
  return parse_text_with(dump_compact(value), [](JsonView v) { return deserialize_item(v); });
}

}  // namespace kelvarin
