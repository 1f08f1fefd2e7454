/*
 * Converts video, channel and playlist records to JSON and back. Writing builds an ordered tree
 * and dumps it compactly. Reading goes through JsonView: read_record matches keys against a field
 * table and hands each index to a switch that fills the record, and the first error stops the
 * whole read. Values already in memory are dumped to text and read by the same path, so both
 * inputs obey the same rules. Field tables, required masks, switch cases and written keys depend
 * on each other and must be changed together.
 */
#include "api/types/Items.h"

#include <array>
#include <bitset>

namespace kelvarin {
namespace {

using ojson = nlohmann::ordered_json;

// ---- writing ----

ojson opt(const std::optional<std::string>& v) { return v ? ojson(*v) : ojson(nullptr); }
// An absent number is written as null, not left out, so the key is present either way; the
// optional readers turn null back into an empty optional.
template <typename T>
ojson opt_num(const std::optional<T>& v) {
  return v ? ojson(*v) : ojson(nullptr);
}

// Compact, non-ASCII as is, invalid UTF-8 replaced rather than thrown on: writing must not fail.
std::string dump_compact(const ojson& v) { return v.dump(-1, ' ', false, ojson::error_handler_t::replace); }

// ---- reading ----

std::string_view kind_phrase(JsonKind k) {
  switch (k) {
    case JsonKind::Missing: return "nothing";
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return "a boolean";
    // Signed and unsigned integers share one phrase because the difference is only how the parser
    // stored the number.
    case JsonKind::Int:
    case JsonKind::UInt: return "an integer";
    case JsonKind::Double: return "a number with a fraction or an exponent";
    case JsonKind::String: return "a string";
    case JsonKind::Array: return "an array";
    case JsonKind::Object: return "an object";
  }
  return "an unknown value";
}

// Names the kind found and not its content, so a long or private value does not end up in the
// message.
Error type_error(std::string_view field, std::string_view expected, JsonView found) {
  return Error::format("invalid type for field `{}`: expected {}, found {}", field, expected,
                       kind_phrase(found.kind()));
}

// Null is refused here, unlike in read_opt_text: a required field must hold a string, though an
// empty one passes.
Status read_text(JsonView v, std::string_view field, std::string& out) {
  auto s = v.string();
  if (!s) return type_error(field, "a string", v);
  out.assign(*s);
  return {};
}

// Called only for keys that are present. A missing optional key never gets here, so the record's
// own default stays.
Status read_opt_text(JsonView v, std::string_view field, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto s = v.string();
  if (!s) return type_error(field, "a string or null", v);
  out.emplace(*s);
  return {};
}

Status read_flag(JsonView v, std::string_view field, bool& out) {
  auto b = v.boolean();
  if (!b) return type_error(field, "a boolean", v);
  out = *b;
  return {};
}

Status read_opt_u64(JsonView v, std::string_view field, std::optional<uint64_t>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto n = v.uint();
  if (!n) {
    // An integer that does not fit, such as -5, has the right type but a bad value, so it gets its
    // own message. A fraction or a string falls through to the type error.
    if (v.kind() == JsonKind::Int) return Error::format("invalid value for field `{}`: expected an unsigned integer", field);
    return type_error(field, "an unsigned integer or null", v);
  }
  out = *n;
  return {};
}

Status read_opt_i64(JsonView v, std::string_view field, std::optional<int64_t>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  auto n = v.int64();
  if (!n) {
    // The mirror case: 9223372036854775808 is one above the int64_t maximum, so it arrives as UInt
    // and is reported as out of range.
    if (v.kind() == JsonKind::UInt) return Error::format("invalid value for field `{}`: integer out of range", field);
    return type_error(field, "an integer or null", v);
  }
  out = *n;
  return {};
}

// Walks the members of a record object in document order, hands each known one (by its index in
// `names`) to `read`, and reports keys given twice and, at the end, the first missing required one.
template <size_t N, typename ReadField>
Status read_record(JsonView value, std::string_view record, const std::array<std::string_view, N>& names,
                   const std::bitset<N>& required, ReadField&& read) {
  // Checked first because a non-object would otherwise show up as a misleading missing field.
  if (!value.is_object())
    return Error::format("invalid type: expected {} object, found {}", record, kind_phrase(value.kind()));
  std::bitset<N> seen;
  for (auto member : value.members()) {
    size_t i = 0;
    while (i < N && names[i] != member.key) ++i;
    // Unknown keys are skipped without an error, so a record with extra members can still be read.
    if (i == N) continue;
    // Tested before the value is read, so a repeated key fails even when both values agree and
    // never overwrites the first.
    if (seen[i]) return Error::format("duplicate field `{}`", names[i]);
    seen[i] = true;
    KEL_TRY_STATUS(read(i, JsonView(member.value)));
  }
  for (size_t i = 0; i < N; ++i) {
    // Reports in table order, not document order: a video lacking both "thumbnail" and "title" is
    // reported as missing "title".
    if (required[i] && !seen[i]) return Error::format("missing field `{}`", names[i]);
  }
  return {};
}

// The position of a name is its identity: deserialize_video_item switches on it and kVideoRequired
// uses it as a bit number. Inserting a name in the middle shifts both.
constexpr std::array<std::string_view, 16> kVideoFields = {
    "id",         "title",          "channel_name", "channel_id",     "channel_avatar",
    "thumbnail",  "compact_thumbnail", "duration_text", "duration_secs", "views_text",
    "published_text", "published_ts", "description_snippet", "is_live", "is_short", "is_upcoming"};
// Bits 0, 1, 2, 5, 13, 14 and 15 are set: id, title, channel_name, thumbnail, is_live, is_short
// and is_upcoming. These are the fields whose readers refuse null.
const std::bitset<16> kVideoRequired("1110000000100111");  // bit 0 is the rightmost character

constexpr std::array<std::string_view, 7> kChannelFields = {
    "id", "name", "avatar", "handle", "subscribers_text", "video_count_text", "description"};
// Bits 0 and 1, so only id and name must be present.
const std::bitset<7> kChannelRequired("0000011");

constexpr std::array<std::string_view, 7> kPlaylistFields = {
    "id", "title", "thumbnail", "channel_name", "channel_id", "video_count_text", "first_video_id"};
// Bits 0 and 1 again, here id and title.
const std::bitset<7> kPlaylistRequired("0000011");

// One parser per thread for the text readers: the store reads thousands of rows in a row, and a
// parser keeps its buffers between documents. Nothing read through it outlives the call.
simdjson::dom::parser& thread_parser() {
  // Each parse overwrites the document before it on the same thread, so a reader passed to
  // parse_text_with must not start another parse while it still uses its view.
  thread_local simdjson::dom::parser parser;
  return parser;
}

// The return type is whatever Result the reader gives, which lets one function serve single
// records and lists; the parse error converts to that same type.
template <typename Reader>
auto parse_text_with(std::string_view text, Reader&& reader) -> decltype(reader(JsonView())) {
  simdjson::dom::element root;
  // simdjson reads a little past the end of its input. The `true` lets it copy the text into a
  // padded buffer, which a plain string_view does not promise to have.
  auto err = thread_parser().parse(text.data(), text.size(), true).get(root);
  if (err != simdjson::SUCCESS) return Error::format("invalid JSON: {}", simdjson::error_message(err));
  return reader(JsonView(root));
}

// All or nothing: the first bad element discards those already read.
template <typename T, typename ReadOne>
Result<std::vector<T>> read_array(JsonView value, std::string_view what, ReadOne&& read_one) {
  if (!value.is_array())
    return Error::format("invalid type: expected an array of {}, found {}", what, kind_phrase(value.kind()));
  std::vector<T> out;
  out.reserve(value.size());
  size_t index = 0;
  for (auto element : value.elements()) {
    auto one = read_one(JsonView(element));
    // The index counts from zero, so a fault in the third entry is reported with the context
    // "element 2".
    if (!one.ok()) return std::move(one).error().context(fmt::format("element {}", index));
    out.push_back(std::move(one).value());
    ++index;
  }
  return out;
}

}  // namespace

// These names are the tags written by item_to_value, and parse_item_variant must accept the same
// spellings; changing one makes stored items unreadable.
std::string_view item_kind_name(ItemKind kind) {
  switch (kind) {
    case ItemKind::Video: return "Video";
    case ItemKind::Channel: return "Channel";
    case ItemKind::Playlist: return "Playlist";
  }
  // Reached only by a value outside the enumeration; it gives the function a result on every path.
  return "Video";
}

// ---- writing ----

ojson video_item_to_value(const VideoItem& v) {
  // ordered_json keeps insertion order, so the assignments below fix the order of keys in the
  // text. Readers do not depend on that order, only on the key names.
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
  // Every key is written even when its value is null, so the set of keys is the same for each
  // channel.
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
  // Only id and title are plain strings here; the thumbnail may be null, whereas a video's may
  // not.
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
  // The kind's name becomes the single key around the record, as in {"Channel":{"id":...}}, and
  // this tag is what deserialize_item uses to choose a reader.
  std::string tag(item_kind_name(item_kind(item)));
  std::visit(
      [&](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        // The branches are chosen at compile time, and the last takes any remaining type. A new
        // alternative in Item would land in the playlist branch and needs its own case.
        if constexpr (std::is_same_v<T, VideoItem>) o[tag] = video_item_to_value(record);
        else if constexpr (std::is_same_v<T, ChannelItem>) o[tag] = channel_item_to_value(record);
        else o[tag] = playlist_item_to_value(record);
      },
      item);
  return o;
}

ojson items_to_value(const std::vector<Item>& items) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  ojson a = ojson::array();
  for (const auto& item : items) a.push_back(item_to_value(item));
  return a;
}

std::string write_video_item_json(const VideoItem& video) { return dump_compact(video_item_to_value(video)); }

std::string write_playlist_item_json(const PlaylistItem& playlist) {
  return dump_compact(playlist_item_to_value(playlist));
}

std::string write_video_items_json(const std::vector<VideoItem>& videos) {
  // Joins the compact text of one record after another, so only one record's tree exists at a
  // time. No videos gives "[]", and the comma goes before each record but the first.
  std::string out = "[";
  for (size_t i = 0; i < videos.size(); ++i) {
    if (i) out += ',';
    out += write_video_item_json(videos[i]);
  }
  out += ']';
  return out;
}

// ---- reading ----

Result<VideoItem> deserialize_video_item(JsonView value) {
  VideoItem v;
  // The lambda fills `v` by reference while the document is walked. On an error the macro returns
  // at once and the half-filled record is dropped.
  KEL_TRY_STATUS(read_record(value, "a video", kVideoFields, kVideoRequired, [&](size_t i, JsonView m) -> Status {
    auto name = kVideoFields[i];
    // Case numbers are positions in kVideoFields, and `default` stands for index 15, is_upcoming.
    // A field added to the table without a case here would be read as that flag.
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

Result<ChannelItem> deserialize_channel_item(JsonView value) {
  ChannelItem c;
  // Works as for videos with a table of seven, where `default` is index 6, the description.
  KEL_TRY_STATUS(read_record(value, "a channel", kChannelFields, kChannelRequired, [&](size_t i, JsonView m) -> Status {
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
      read_record(value, "a playlist", kPlaylistFields, kPlaylistRequired, [&](size_t i, JsonView m) -> Status {
        auto name = kPlaylistFields[i];
        // Indices follow kPlaylistFields; `default` is index 6, first_video_id.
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

// The match is exact and case-sensitive: "video" is an unknown variant.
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
  // Rejects an empty object as well, which is what allows the next line to dereference begin(). An
  // extra key beside the tag is an error here, unlike inside a record.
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
    // Leaves the switch so that the playlist is read after it and every path through the function
    // returns a value.
    case ItemKind::Playlist: break;
  }
  KEL_TRY(auto p, deserialize_playlist_item(member.value));
  return Item(std::move(p));
}

Result<std::vector<VideoItem>> deserialize_video_items(JsonView value) {
  // The elements are bare records without a "Video" tag, matching write_video_items_json; tagged
  // lists go through deserialize_items.
  return read_array<VideoItem>(value, "videos", [](JsonView e) { return deserialize_video_item(e); });
}

Result<std::vector<Item>> deserialize_items(JsonView value) {
  return read_array<Item>(value, "items", [](JsonView e) { return deserialize_item(e); });
}

Result<VideoItem> parse_video_item_json(std::string_view text) {
  // The record's strings are copied out of the document while it is read, so the result stays
  // valid after the thread's parser is used again.
  return parse_text_with(text, [](JsonView v) { return deserialize_video_item(v); });
}

Result<PlaylistItem> parse_playlist_item_json(std::string_view text) {
  return parse_text_with(text, [](JsonView v) { return deserialize_playlist_item(v); });
}

Result<std::vector<VideoItem>> parse_video_items_json(std::string_view text) {
  return parse_text_with(text, [](JsonView v) { return deserialize_video_items(v); });
}

Result<std::vector<Item>> parse_items_json(std::string_view text) {
  // Each element must carry its own tag, so one list can mix videos, channels and playlists.
  return parse_text_with(text, [](JsonView v) { return deserialize_items(v); });
}

// A value built in memory goes through its compact text: one reader, the same rules (a float
// stays a float there, so 245.0 still fails as a duration).
Result<VideoItem> video_item_from_value(const ojson& value) { return parse_video_item_json(dump_compact(value)); }

Result<ChannelItem> channel_item_from_value(const ojson& value) {
  // The dumped text is a temporary that lives until the end of this full expression, long enough
  // for the parse and the reader that use a view of it.
  return parse_text_with(dump_compact(value), [](JsonView v) { return deserialize_channel_item(v); });
}

Result<PlaylistItem> playlist_item_from_value(const ojson& value) {
  return parse_playlist_item_json(dump_compact(value));
}

Result<Item> deserialize_item_value(const ojson& value) {
  // Ill-formed UTF-8 in a string is replaced during the dump, so it comes back as U+FFFD instead
  // of making the parse fail.
  return parse_text_with(dump_compact(value), [](JsonView v) { return deserialize_item(v); });
}

}  // namespace kelvarin
