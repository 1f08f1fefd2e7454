/*
 * Converts the settings record to JSON text and back, one field at a time, through a table
 * generated from a single key list. Writing runs each field's to_json overload into an ordered
 * JSON object, which append_json then prints. Reading takes parsed simdjson elements, sorts an
 * object's members into slots by key, and applies the matching read_into overloads on top of
 * default_settings(). The strict readers stop at the first bad value, while parse_settings_lenient
 * keeps the default for it. Field order matters: it fixes the order of the written keys and the
 * meaning of positions in the array form.
 */
#include "settings/Settings.h"

#include "core/Endpoints.h"
#include "platform/Platform.h"
#include "settings/SettingsJson.h"

#include <charconv>
#include <iterator>
#include <cmath>
#include <limits>

namespace kelvarin {

// The keys in declaration order. Every table below is generated from this one list, so the names,
// the writers and the readers cannot drift apart from each other.
#define KELVARIN_SETTINGS_FIELDS(X)                                                                     \
  X(theme) X(app_language) X(accent) X(start_page) X(grid_columns) X(region) X(language)                \
  X(stream_backend) X(display_server) X(ytdlp_path) X(proxy) X(theater_mode) X(default_quality)         \
  X(codec_pref) X(default_speed) X(remember_speed_per_channel) X(autoplay_next) X(resume_playback)      \
  X(volume) X(hwdec) X(audio_only) X(captions_enabled) X(captions_lang) X(loop_video) X(seek_step)      \
  X(sponsorblock) X(sponsorblock_server) X(sb_actions) X(sb_min_duration) X(sb_notify)                  \
  X(dearrow_titles) X(dearrow_thumbnails) X(ryd) X(hide_shorts) X(hide_live) X(hide_upcoming)           \
  X(hide_comments) X(hide_related) X(hide_watched_in_feed) X(hide_view_counts) X(hide_description)      \
  X(hide_channel_avatars) X(hide_chapters) X(hide_explore) X(blocked_keywords) X(blocked_channels)      \
  X(history_enabled) X(search_history_enabled) X(check_updates) X(feed_source) X(feed_include_shorts)   \
  X(feed_include_live) X(download_dir) X(download_dir_chosen) X(download_format) X(external_player)     \
  X(ui_scale) X(density) X(thumb_radius) X(caption_size) X(caption_background) X(caption_font)          \
  X(caption_color) X(caption_opacity) X(caption_bg_color) X(caption_bg_opacity) X(caption_edge)         \
  X(controls_hide_ms) X(show_storyboard) X(sb_user_id) X(show_heatmap) X(jump_ahead)                    \
  X(enhanced_bitrate) X(ipv4_only) X(background_play) X(ambient_mode) X(shorts_in_player)               \
  X(shorts_autoadvance) X(shorts_yt_layout) X(shorts_edge_nav) X(shorts_show_subscribe)                 \
  X(shorts_show_dislike) X(remember_quality) X(exit_fullscreen_at_end) X(controls_shade)                \
  X(double_click_fullscreen) X(original_audio) X(hover_preview) X(annotations) X(always_scrollbars)

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using Json = nlohmann::ordered_json;

// Each key expands to +1, so the sum 0 +1 +1 ... is the number of keys at compile time; it sizes
// the tables below.
#define KELVARIN_COUNT_FIELD(name) +1
constexpr size_t kSettingsFieldCount = 0 KELVARIN_SETTINGS_FIELDS(KELVARIN_COUNT_FIELD);
#undef KELVARIN_COUNT_FIELD

// ---------------------------------------------------------------------------------------------
// Values to JSON

Json to_json(const std::string& v) { return Json(v); }
// Stored as its code rather than its enum value, so the stored form doesn't depend on the
// numbering.
Json to_json(AppLanguage v) { return Json(std::string(language_code(v))); }
Json to_json(bool v) { return Json(v); }
Json to_json(uint32_t v) { return Json(v); }
Json to_json(uint64_t v) { return Json(v); }

Json to_json(double v) {
  // JSON has no notation for NaN or the infinities, so null is written.
  if (!std::isfinite(v)) return Json(nullptr);
  return Json(v);
}

// A 32-bit float prints through its own shortest form (0.9, not 0.8999999761581421): that text parsed
// as a double is the double whose shortest form is the same text. The digits come from the scientific
// form, since the plain one spells out every digit of a large whole value (71696544 for 7.169654e7).
Json to_json(float v) {
  if (!std::isfinite(v)) return Json(nullptr);
  char buf[64];
  // 0.9f prints as 9e-01, which parses to the double 0.9; widening the float directly would keep
  // its rounding error.
  auto printed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  double d = v;
  std::from_chars(buf, printed.ptr, d);
  return Json(d);
}

Json to_json(const std::vector<std::string>& v) {
  Json a = Json::array();
  for (const auto& s : v) a.push_back(s);
  return a;
}

Json to_json(const std::vector<BlockedChannel>& v) {
  Json a = Json::array();
  // Each channel is a two-element array, id first; the reader accepts exactly this shape and
  // order.
  for (const auto& c : v) a.push_back(Json::array({c.channel_id, c.channel_name}));
  return a;
}

Json to_json(const SbActionMap& v) {
  Json o = Json::object();
  for (const auto& [key, action] : v) o[key] = action;
  return o;
}

// ---------------------------------------------------------------------------------------------
// JSON text. nlohmann's own number printing is not always the shortest form (1e23 comes out as
// 9.999999999999999e+22), so numbers with a fraction are printed here from std::to_chars, which is.

// A finite double in its shortest round-trip digits, laid out as Ryu does: plain decimals for
// magnitudes from 1e-5 up to 1e16 (a whole value keeps ".0"), else one digit, a fraction and "e<exp>".
void append_double(std::string& out, double v) {
  char buf[64];
  // Scientific form always has one digit before the point and an exponent, so digits and magnitude
  // can be taken apart the same way for every value: 12.5 arrives as 1.25e+01.
  auto printed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(printed.ptr - buf));
  // The sign is written first and removed, so the layout below deals with magnitudes only.
  // Negative zero keeps its sign and comes out as -0.0.
  if (!sci.empty() && sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  size_t e = sci.find('e');
  std::string digits;
  // Collects the significant digits without the point: 1.25e+01 gives 125.
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  // std::from_chars accepts a minus sign but not a plus sign, so a leading plus has to go.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // 10^(kk-1) <= |v| < 10^kk
  // Whole values: 1200 has digits 12 and kk 4, so two zeros are appended and the result is 1200.0.
  if (length <= kk && kk <= 16) {
    out += digits;
    out.append(static_cast<size_t>(kk - length), '0');
    out += ".0";
  } else if (0 < kk && kk <= 16) {
    // The point falls inside the digits: 12.5 has digits 125 and kk 2, giving 12, the point, then
    // 5.
    out.append(digits, 0, static_cast<size_t>(kk));
    out += '.';
    out.append(digits, static_cast<size_t>(kk));
  } else if (-5 < kk && kk <= 0) {
    // Below one: 0.00125 has digits 125 and kk -2, so two zeros follow the point. The smallest
    // power written this way is 1e-5, with kk -4.
    out += "0.";
    out.append(static_cast<size_t>(-kk), '0');
    out += digits;
  } else {
    // Too large or too small for plain decimals: 1e16 has kk 17 and prints as 1e16, and 0.00000015
    // prints as 1.5e-7. A single digit gets no point.
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
}

// A JSON string: the quotation mark, the backslash and controls escaped, everything else as it is.
void append_string(std::string& out, std::string_view text) {
  if (!simdjson::validate_utf8(text.data(), text.size())) {
    // A caller's bad text: nlohmann replaces what is not UTF-8 rather than writing it.
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    // The replaced text already carries its own quotation marks and escapes, so nothing more may
    // be added.
    return;
  }
  out += '"';
  for (char ch : text) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
    // the test for controls below; the unsigned copy prevents that.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Prints a value recursively. A negative indent gives the compact layout without line breaks or
// spaces; otherwise each level is indented by that many spaces, so with indent 2 a member at depth
// 0 starts after 2 spaces and an item of an array inside it after 4.
void append_json(std::string& out, const Json& v, int indent, int depth) {
  auto newline = [&](int level) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent * level), ' ');
  };
  switch (v.type()) {
    case Json::value_t::object: {
      // Empty containers stay on one line in both layouts, since the newline steps would otherwise
      // split the brackets.
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, member] : v.items()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        append_string(out, key);
        out += indent < 0 ? ":" : ": ";
        append_json(out, member, indent, depth + 1);
      }
      // The closing bracket lines up with the line that opened the container, one level above its
      // members.
      newline(depth);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        append_json(out, item, indent, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case Json::value_t::number_float: {
      double d = v.get<double>();
      // The float writers have already turned non-finite values into null, but settings_json_text
      // also accepts JSON values built elsewhere.
      if (std::isfinite(d)) {
        append_double(out, d);
      } else {
        out += "null";
      }
      return;
    }
    case Json::value_t::string: append_string(out, v.get_ref<const std::string&>()); return;
    // Signed and unsigned integers are fetched by their own types, so values above the signed
    // 64-bit maximum keep their digits.
    case Json::value_t::number_unsigned: fmt::format_to(std::back_inserter(out), "{}", v.get<uint64_t>()); return;
    case Json::value_t::number_integer: fmt::format_to(std::back_inserter(out), "{}", v.get<int64_t>()); return;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    default: out += v.dump(-1, ' ', false, Json::error_handler_t::replace); return;  // null
  }
}

// ---------------------------------------------------------------------------------------------
// JSON to values. Each reader leaves its target untouched when it fails.

std::string_view kind_name(const element& v) {
  switch (v.type()) {
    case element_type::ARRAY: return "a sequence";
    case element_type::OBJECT: return "a map";
    // simdjson splits integers by whether they fit a signed 64-bit value; for a message both are
    // simply integers.
    case element_type::INT64:
    case element_type::UINT64: return "an integer";
    case element_type::DOUBLE: return "a floating point number";
    case element_type::STRING: return "a string";
    case element_type::BOOL: return "a boolean";
    case element_type::NULL_VALUE: return "null";
  }
  return "a value";
}

// Gives messages such as "invalid type: null, expected a boolean".
Error invalid_type(const element& v, std::string_view expected) {
  return Error::format("invalid type: {}, expected {}", kind_name(v), expected);
}

Status read_into(const element& v, std::string& out) {
  // The kind has to be checked first: value_unsafe() does no check of its own. The other readers
  // follow the same order.
  if (!v.is_string()) return invalid_type(v, "a string");
  out = std::string(v.get_string().value_unsafe());
  return {};
}

Status read_into(const element& v, AppLanguage& out) {
  KEL_TRY(out, app_language_from_json_value(v));
  return {};
}

Status read_into(const element& v, bool& out) {
  if (!v.is_bool()) return invalid_type(v, "a boolean");
  out = v.get_bool().value_unsafe();
  return {};
}

// An integer written without fraction or exponent, within [0, max].
Status read_unsigned(const element& v, uint64_t max, uint64_t& out) {
  // simdjson reports an integer as INT64 whenever it fits and as UINT64 only above that, so a
  // plain 5 arrives in this branch and both are needed.
  if (v.type() == element_type::INT64) {
    int64_t i = v.get_int64().value_unsafe();
    // The sign is tested before the cast, which would turn -1 into the largest unsigned value. For
    // a 32-bit field, 4294967295 passes and 4294967296 is refused.
    if (i < 0 || static_cast<uint64_t>(i) > max) return Error::format("invalid value: integer `{}`", i);
    out = static_cast<uint64_t>(i);
    return {};
  }
  if (v.type() == element_type::UINT64) {
    uint64_t u = v.get_uint64().value_unsafe();
    if (u > max) return Error::format("invalid value: integer `{}`", u);
    out = u;
    return {};
  }
  // A number with a fraction or exponent ends here even when its value is whole: 5.0 is refused.
  return invalid_type(v, "an unsigned integer");
}

Status read_into(const element& v, uint32_t& out) {
  uint64_t u = 0;
  KEL_TRY_STATUS(read_unsigned(v, std::numeric_limits<uint32_t>::max(), u));
  // The range was checked against the 32-bit maximum, so the cast loses nothing.
  out = static_cast<uint32_t>(u);
  return {};
}

Status read_into(const element& v, uint64_t& out) { return read_unsigned(v, std::numeric_limits<uint64_t>::max(), out); }

Status read_into(const element& v, double& out) {
  switch (v.type()) {
    case element_type::DOUBLE: out = v.get_double().value_unsafe(); return {};
    // Integers are accepted, so 80 reads the same as 80.0. Above 2^53 not every integer has an
    // exact double, and the nearest one is taken.
    case element_type::INT64: out = static_cast<double>(v.get_int64().value_unsafe()); return {};
    case element_type::UINT64: out = static_cast<double>(v.get_uint64().value_unsafe()); return {};
    default: return invalid_type(v, "a number");
  }
}

// Any number, through the double it parses to, rounded to the nearest float (1e39 becomes infinity).
Status read_into(const element& v, float& out) {
  double d = 0;
  KEL_TRY_STATUS(read_into(v, d));
  out = static_cast<float>(d);
  return {};
}

Status read_into(const element& v, std::vector<std::string>& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  // Items gather in a local list that is moved out only at the end, so a bad item halfway through
  // leaves the previous list whole.
  std::vector<std::string> list;
  simdjson::dom::array array = v.get_array().value_unsafe();
  for (auto item : array) {
    if (!item.is_string()) return invalid_type(item, "a string");
    list.emplace_back(item.get_string().value_unsafe());
  }
  out = std::move(list);
  return {};
}

Status read_into(const element& v, std::vector<BlockedChannel>& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<BlockedChannel> list;
  simdjson::dom::array array = v.get_array().value_unsafe();
  for (auto item : array) {
    if (!item.is_array()) return invalid_type(item, "a tuple of size 2");
    auto pair = item.get_array().value_unsafe();
    // at(0) and at(1) below are unwrapped without a check and rely on this test of the length.
    if (pair.size() != 2) return Error::format("invalid length {}, expected a tuple of size 2", pair.size());
    BlockedChannel c;
    KEL_TRY_STATUS(read_into(pair.at(0).value_unsafe(), c.channel_id));
    KEL_TRY_STATUS(read_into(pair.at(1).value_unsafe(), c.channel_name));
    list.push_back(std::move(c));
  }
  out = std::move(list);
  return {};
}

Status read_into(const element& v, SbActionMap& out) {
  if (!v.is_object()) return invalid_type(v, "a map");
  // A repeated category counts with its last value, as in any parsed JSON object: the kinds are
  // checked once every member is in.
  std::map<std::string_view, element, std::less<>> members;
  simdjson::dom::object object = v.get_object().value_unsafe();
  // For a category given first as 1 and then as "skip", the later value replaces the number before
  // its kind is checked, so the map is accepted. The keys are views into the parsed document.
  for (auto member : object) members.insert_or_assign(member.key, member.value);
  SbActionMap map;
  for (const auto& [key, value] : members) {
    if (!value.is_string()) return invalid_type(value, "a string");
    map.emplace(std::string(key), std::string(value.get_string().value_unsafe()));
  }
  // Replaces the whole map: default categories absent from the JSON are not filled in again.
  // Neither category names nor actions are compared with the known ones here.
  out = std::move(map);
  return {};
}

// ---------------------------------------------------------------------------------------------
// The field table

using FieldReader = Status (*)(const element&, Settings&);
using FieldWriter = Json (*)(const Settings&);

// One row per key. Reader and writer are plain function pointers made from lambdas that capture
// nothing.
struct Field {
  std::string_view name;
  FieldReader read;
  FieldWriter write;
};

// The member's type selects the read_into and to_json overloads, so a field of a new type needs
// both declared above this point.
#define KELVARIN_FIELD_ENTRY(name)                                                    \
  Field{#name, [](const element& v, Settings& s) -> Status { return read_into(v, s.name); }, \
        [](const Settings& s) -> Json { return to_json(s.name); }},

const std::array<Field, kSettingsFieldCount> kFields = {{KELVARIN_SETTINGS_FIELDS(KELVARIN_FIELD_ENTRY)}};

#undef KELVARIN_FIELD_ENTRY

// Must stay below kFields: objects in one file are initialised in the order of their definitions,
// and this one copies its names from that table.
const std::array<std::string_view, kSettingsFieldCount> kFieldNames = [] {
  std::array<std::string_view, kSettingsFieldCount> names{};
  for (size_t i = 0; i < kFields.size(); ++i) names[i] = kFields[i].name;
  return names;
}();

// The value each key was given in an object, the last one when a key repeats (as in a parsed JSON object).
using MemberValues = std::array<std::optional<element>, kSettingsFieldCount>;

// The slots hold simdjson elements, which refer to the parsed document, so it must stay alive
// until the fields have been read.
MemberValues collect_members(const simdjson::dom::object& object) {
  MemberValues values;
  for (auto member : object) {
    // The index counts from 1, so "theme", the first key, goes into slot 0. Unknown keys have no
    // index and are passed over, and a repeated key overwrites its slot.
    if (auto index = settings_field_index(member.key)) values[*index - 1] = member.value;
  }
  return values;
}

// Adds the key's name to a failure, since the value readers don't know which field they fill.
Status read_field(size_t i, const element& v, Settings& s) {
  return kFields[i].read(v, s).context(fmt::format("key `{}`", kFields[i].name));
}

std::string default_download_dir() {
  auto downloads = platform::known_folder(platform::KnownFolder::Downloads);
  // Without a known Downloads folder the default is an empty string.
  if (!downloads.ok()) return {};
  std::filesystem::path dir = downloads.value() / "Kelvarin";
  // A folder whose name has no Unicode text (an unpaired surrogate) gives no default: converting it
  // would throw on Windows.
  if (!platform::is_unicode_path(dir)) return {};
  // In C++20 u8string() returns char8_t text, so the bytes are copied into an ordinary string.
  auto joined = dir.u8string();
  return std::string(joined.begin(), joined.end());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const SponsorBlockCategory* find_sponsorblock_category(std::string_view key) {
  for (const auto& c : kSponsorBlockCategories) {
    // Returns the address of the table's own entry, not of a copy; the caller gets null for an
    // unknown key.
    if (c.key == key) return &c;
  }
  return nullptr;
}

// The remaining fields take the initialisers of the record; these three are filled in at run time.
// Every reader below starts from this result, so a key missing from the JSON ends up with its
// default.
Settings default_settings() {
  Settings s;
  for (const auto& c : kSponsorBlockCategories) s.sb_actions.emplace(std::string(c.key), std::string(c.default_action));
  s.sponsorblock_server = Endpoints().sponsorblock;
  s.download_dir = default_download_dir();
  return s;
}

std::string sponsorblock_server_of(const Settings& s) {
  // A setting still equal to the address in a default-constructed Endpoints follows the one
  // endpoints() currently gives; any other text is used as written.
  if (s.sponsorblock_server == Endpoints().sponsorblock) return endpoints()->sponsorblock;
  return s.sponsorblock_server;
}

std::optional<size_t> settings_field_index(std::string_view name) {
  for (size_t i = 0; i < kFieldNames.size(); ++i) {
    // Positions count from 1, so callers that index the tables subtract one. The comparison is
    // exact, including case.
    if (kFieldNames[i] == name) return i + 1;
  }
  return std::nullopt;
}

std::vector<std::string_view> changed_settings_fields(const Settings& before, const Settings& after) {
  std::vector<std::string_view> out;
// Expands to one comparison per key, so the result follows declaration order. The names are string
// literals, and the returned views stay valid after both records are gone.
#define KELVARIN_CHANGED_FIELD(name) \
  if (!(before.name == after.name)) out.push_back(#name);
  KELVARIN_SETTINGS_FIELDS(KELVARIN_CHANGED_FIELD)
#undef KELVARIN_CHANGED_FIELD
  return out;
}

std::span<const std::string_view> settings_field_names() { return kFieldNames; }

nlohmann::ordered_json settings_to_json_value(const Settings& s) {
  Json o = Json::object();
  // The ordered object keeps insertion order, so the keys appear in the order of the field list.
  for (const auto& f : kFields) o[std::string(f.name)] = f.write(s);
  return o;
}

std::string settings_to_compact_json(const Settings& s) { return settings_json_text(settings_to_json_value(s), -1); }

std::string settings_to_pretty_json(const Settings& s) { return settings_json_text(settings_to_json_value(s), 2); }

std::string settings_json_text(const nlohmann::ordered_json& value, int indent) {
  std::string out;
  // Only saves early reallocations; longer text still grows the string.
  out.reserve(4096);
  append_json(out, value, indent, 0);
  return out;
}

// The strict object form. Fields are read in declaration order, not document order, so with two
// bad values the error names the one declared first. A failure discards the partly filled record.
Result<Settings> settings_visit_map(const simdjson::dom::object& object) {
  MemberValues values = collect_members(object);
  Settings s = default_settings();
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i]) KEL_TRY_STATUS(read_field(i, *values[i], s));
  }
  return s;
}

// The positional form: item 0 is the first declared key, and so on. A shorter array is accepted
// and leaves the remaining fields at their defaults. Inserting or moving a key in the field list
// changes which field each position means.
Result<Settings> settings_visit_seq(const simdjson::dom::array& array) {
  Settings s = default_settings();
  size_t i = 0;
  for (auto item : array) {
    // Reached only by an item beyond the last field, after all the earlier ones were read, so a
    // bad value among them is reported before the length.
    if (i == kSettingsFieldCount) {
      return Error::format("invalid length {}, expected struct Settings with {} elements", array.size(),
                           kSettingsFieldCount);
    }
    KEL_TRY_STATUS(read_field(i, item, s));
    ++i;
  }
  return s;
}

Result<Settings> read_settings_value(const simdjson::dom::element& value) {
  if (value.is_object()) return settings_visit_map(value.get_object().value_unsafe());
  if (value.is_array()) return settings_visit_seq(value.get_array().value_unsafe());
  return invalid_type(value, "struct Settings");
}

Settings parse_settings_lenient(const simdjson::dom::element& value) {
  // An array is all or nothing even here: one bad item, or one too many, gives the complete
  // defaults.
  if (value.is_array()) return settings_visit_seq(value.get_array().value_unsafe()).value_or(default_settings());
  if (!value.is_object()) return default_settings();
  // No reading rule joins two keys, so each key is tried on its own: an acceptable value replaces the
  // default, a bad one leaves it.
  MemberValues values = collect_members(value.get_object().value_unsafe());
  Settings s = default_settings();
  for (size_t i = 0; i < values.size(); ++i) {
    // The error is dropped on purpose. This works because a failing reader doesn't touch its
    // target, so the default set above remains.
    if (values[i]) (void)kFields[i].read(*values[i], s);
  }
  return s;
}

}  // namespace kelvarin
