/*
 * Reads and writes stored video and playlist records in the plainest way, to serve as the expected
 * side of comparisons. For reading, parse_with parses the text and hands the root to a record
 * reader; read_record then matches members against a table of names and calls back with the
 * field's index, and a small typed reader fills that field. The first failure ends the reading and
 * is passed up unchanged, except that read_videos adds the element's index. Error texts and the
 * order of checks are compared too, so rewording a message or moving a check changes what the
 * tests demand.
 */
#pragma once
// Plain references for the stored record forms, kept apart from the code they check:
// - writing: nlohmann's compact dump of the dynamic value, which the writers must match byte for
//   byte;
// - reading: a straightforward walk of the parsed document, member by member, as the readers were
//   first written. The fast readers must give the same record, or the same error text.

#include "model/ItemsJson.h"
#include "model/JsonView.h"

#include <array>
#include <bitset>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::reference {

inline std::string dump(const nlohmann::ordered_json& v) {
  return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

inline std::string video_json(const VideoItem& v) { return dump(video_item_to_value(v)); }
inline std::string playlist_json(const PlaylistItem& p) { return dump(playlist_item_to_value(p)); }
inline std::string videos_json(const std::vector<VideoItem>& videos) {
  auto a = nlohmann::ordered_json::array();
  for (const auto& v : videos) a.push_back(video_item_to_value(v));
  return dump(a);
}

// These phrases end up in compared error texts. Int and UInt share one, so a message does not show
// how the integer was held.
inline std::string_view kind_phrase(JsonKind k) {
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
  // Reached only by a value outside the listed kinds; with no default label, a compiler can warn
  // when a new kind is not handled.
  return "an unknown value";
}

inline Error type_error(std::string_view field, std::string_view expected, JsonView found) {
  return Error::format("invalid type for field `{}`: expected {}, found {}", field, expected,
                       kind_phrase(found.kind()));
}

// Copies the text, so the record does not depend on the document; on a type error the target is
// left as it was.
inline Status read_text(JsonView v, std::string_view field, std::string& out) {
  auto s = v.string();
  if (!s) return type_error(field, "a string", v);
  out.assign(*s);
  return {};
}

// Null clears the field. Since an absent optional member keeps its unset default, null and absence
// read the same.
inline Status read_opt_text(JsonView v, std::string_view field, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto s = v.string();
  if (!s) return type_error(field, "a string or null", v);
  out.emplace(*s);
  return {};
}

inline Status read_flag(JsonView v, std::string_view field, bool& out) {
  auto b = v.boolean();
  if (!b) return type_error(field, "a boolean", v);
  out = *b;
  return {};
}

// An Int that uint() turns down, such as -1, has the right type but an unusable value, so it gets
// "invalid value"; a fraction or a string gets the type error.
inline Status read_opt_u64(JsonView v, std::string_view field, std::optional<uint64_t>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto n = v.uint();
  if (!n) {
    if (v.kind() == JsonKind::Int)
      return Error::format("invalid value for field `{}`: expected an unsigned integer", field);
    return type_error(field, "an unsigned integer or null", v);
  }
  out = *n;
  return {};
}

// The counterpart at the upper end: a UInt that does not fit, such as 9223372036854775808, one
// past the largest int64_t, is out of range rather than of the wrong type.
inline Status read_opt_i64(JsonView v, std::string_view field, std::optional<int64_t>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto n = v.int64();
  if (!n) {
    if (v.kind() == JsonKind::UInt) return Error::format("invalid value for field `{}`: integer out of range", field);
    return type_error(field, "an integer or null", v);
  }
  out = *n;
  return {};
}

// The index given to read is the position in names, so the table, the bits of required and the
// caller's switch must keep the same order. Errors surface in document order, and missing fields
// are looked for only after every member has been read.
template <size_t N, typename ReadField>
Status read_record(JsonView value, std::string_view record, const std::array<std::string_view, N>& names,
                   const std::bitset<N>& required, ReadField&& read) {
  if (!value.is_object())
    return Error::format("invalid type: expected {} object, found {}", record, kind_phrase(value.kind()));
  std::bitset<N> seen;
  for (auto member : value.members()) {
    size_t i = 0;
    while (i < N && names[i] != member.key) ++i;
    // Unknown members are skipped, even when repeated, and their values are not looked at.
    if (i == N) continue;
    // Tested before the value is read, so a second "id" holding a number is reported as a
    // duplicate and not as a type error.
    if (seen[i]) return Error::format("duplicate field `{}`", names[i]);
    seen[i] = true;
    KEL_TRY_STATUS(read(i, JsonView(member.value)));
  }
  // Goes by table order, not document order: an empty object is reported as missing `id`, whatever
  // else it lacks.
  for (size_t i = 0; i < N; ++i) {
    if (required[i] && !seen[i]) return Error::format("missing field `{}`", names[i]);
  }
  return {};
}

inline Result<VideoItem> read_video(JsonView value) {
  static constexpr std::array<std::string_view, 16> kFields = {
      "id",           "title",          "channel_name", "channel_id",          "channel_avatar", "thumbnail",
      "compact_thumbnail", "duration_text", "duration_secs", "views_text", "published_text", "published_ts",
      "description_snippet", "is_live", "is_short", "is_upcoming"};
  // A bitset string has its highest bit first, so it reads from right to left against kFields. The
  // ones are bits 0, 1, 2, 5, 13, 14 and 15: id, title, channel_name, thumbnail and the three
  // flags.
  static const std::bitset<16> kRequired("1110000000100111");
  VideoItem v;
  KEL_TRY_STATUS(read_record(value, "a video", kFields, kRequired, [&](size_t i, JsonView m) -> Status {
    auto name = kFields[i];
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
  }));
  return v;
}

inline Result<PlaylistItem> read_playlist(JsonView value) {
  static constexpr std::array<std::string_view, 7> kFields = {
      "id", "title", "thumbnail", "channel_name", "channel_id", "video_count_text", "first_video_id"};
  // The rightmost digits are bits 0 and 1, so only id and title are required.
  static const std::bitset<7> kRequired("0000011");
  PlaylistItem p;
  KEL_TRY_STATUS(read_record(value, "a playlist", kFields, kRequired, [&](size_t i, JsonView m) -> Status {
    auto name = kFields[i];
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

inline Result<std::vector<VideoItem>> read_videos(JsonView value) {
  if (!value.is_array())
    return Error::format("invalid type: expected an array of {}, found {}", "videos", kind_phrase(value.kind()));
  std::vector<VideoItem> out;
  size_t index = 0;
  for (auto element : value.elements()) {
    auto one = read_video(JsonView(element));
    // One bad element fails the whole list and the records read so far are dropped. The index
    // counts from zero, so a fault in the second video is reported for element 1.
    if (!one.ok()) return std::move(one).error().context(fmt::format("element {}", index));
    out.push_back(std::move(one).value());
    ++index;
  }
  return out;
}

// The return type is whatever Result the reader gives, so a parse error converts into the same
// type as a reader's error. The document lives until the reader has returned, which suffices
// because the records hold copies of their texts.
template <typename Reader>
auto parse_with(std::string_view text, Reader&& reader) -> decltype(reader(JsonView())) {
  auto doc = JsonDocument::parse(text);
  if (!doc) return std::move(doc).error();
  return reader(doc->root());
}

inline Result<VideoItem> parse_video(std::string_view text) { return parse_with(text, read_video); }
inline Result<PlaylistItem> parse_playlist(std::string_view text) { return parse_with(text, read_playlist); }
inline Result<std::vector<VideoItem>> parse_videos(std::string_view text) { return parse_with(text, read_videos); }

}  // namespace kelvarin::reference
