#pragma once
// The stored JSON forms of the item records (model/Items.h): writers and readers.
//
// Stored form: one JSON object per record with every field as a member, in declaration order, an
// absent optional written as null (a VideoItem always has 16 members, the others 7). Readers take
// members in any order, skip names they do not know, read a missing or null optional as absent, and
// fail on a missing or mistyped required field, on a key given twice, and on a number that is not a
// plain integer where an integer is expected. An Item is stored as {"Video": {...}} (or "Channel",
// "Playlist").
//
// Thread safety: every function is pure and may be called from any thread.

#include "core/Result.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// ---- Writing (cannot fail; text that is not valid UTF-8 is written with U+FFFD in its place) ----

// Compact JSON text, no white space between tokens, keys in declaration order, absent as null.
std::string write_video_item_json(const VideoItem& video);
std::string write_playlist_item_json(const PlaylistItem& playlist);
// A JSON array of videos: "[" the objects separated by "," "]" (a channel's cached feed).
std::string write_video_items_json(const std::vector<VideoItem>& videos);

// The same members in the same order as a dynamic value.
nlohmann::ordered_json video_item_to_value(const VideoItem& video);
nlohmann::ordered_json channel_item_to_value(const ChannelItem& channel);
nlohmann::ordered_json playlist_item_to_value(const PlaylistItem& playlist);
// {"Video": {...}}, {"Channel": {...}} or {"Playlist": {...}}.
nlohmann::ordered_json item_to_value(const Item& item);
// An array of item objects (the Home page's cached first screen).
nlohmann::ordered_json items_to_value(const std::vector<Item>& items);

// ---- Reading from a parsed value (a whole document or nested in a larger one) ----
//
// Errors name the problem and the field: "missing field `title`", "duplicate field `id`",
// "invalid type for field `duration_secs`: ...". No partial record is returned.

Result<VideoItem> deserialize_video_item(JsonView value);
Result<ChannelItem> deserialize_channel_item(JsonView value);
Result<PlaylistItem> deserialize_playlist_item(JsonView value);
// An object with exactly one member named after the variant, holding the record.
Result<Item> deserialize_item(JsonView value);
// Arrays, read element by element; one failing element fails the whole array.
Result<std::vector<VideoItem>> deserialize_video_items(JsonView value);
Result<std::vector<Item>> deserialize_items(JsonView value);

// "Video", "Channel" or "Playlist"; any other name is an unknown-variant error listing the three.
Result<ItemKind> parse_item_variant(std::string_view name);

// ---- Reading from text: the whole text must be the one value, optionally surrounded by white space ----

Result<VideoItem> parse_video_item_json(std::string_view text);
// The same, reading into `out` in place (for a caller filling a long list, which then moves no
// record). Whatever `out` held is replaced; on an error it holds no meaningful record. Same results and errors as
// parse_video_item_json.
Status parse_video_item_json_into(std::string_view text, VideoItem& out);
// A video's fields with its texts as views into storage held elsewhere (a text it was read from).
struct VideoItemView {
  std::string_view id;
  std::string_view title;
  std::string_view channel_name;
  std::optional<std::string_view> channel_id;
  std::optional<std::string_view> channel_avatar;
  std::string_view thumbnail;
  std::optional<std::string_view> compact_thumbnail;
  std::optional<std::string_view> duration_text;
  std::optional<uint64_t> duration_secs;
  std::optional<std::string_view> views_text;
  std::optional<std::string_view> published_text;
  std::optional<int64_t> published_ts;
  std::optional<std::string_view> description_snippet;
  bool is_live = false;
  bool is_short = false;
  bool is_upcoming = false;

  VideoItemView() = default;
  explicit VideoItemView(const VideoItem& v)
      : id(v.id),
        title(v.title),
        channel_name(v.channel_name),
        channel_id(v.channel_id),
        channel_avatar(v.channel_avatar),
        thumbnail(v.thumbnail),
        compact_thumbnail(v.compact_thumbnail),
        duration_text(v.duration_text),
        duration_secs(v.duration_secs),
        views_text(v.views_text),
        published_text(v.published_text),
        published_ts(v.published_ts),
        description_snippet(v.description_snippet),
        is_live(v.is_live),
        is_short(v.is_short),
        is_upcoming(v.is_upcoming) {}
};

// A text in the form write_video_item_json() writes read into views, with no copy of the fields
// that hold no escape: those are views into `text`, the others into `scratch` (both must outlive
// the views; `scratch` is reused). False, with `out` meaningless, for a text in any other form: the
// general reader (parse_video_item_json_into) then reads it or words its error; a text read here
// gives the values that reader gives.
bool read_stored_video_view(std::string_view text, VideoItemView& out, std::string& scratch);
Result<PlaylistItem> parse_playlist_item_json(std::string_view text);
Result<std::vector<VideoItem>> parse_video_items_json(std::string_view text);
// The same videos added after those `out` holds (a list filled from many texts); on an error `out`
// holds what it held before. Same results and errors as parse_video_items_json.
Status append_video_items_json(std::string_view text, std::vector<VideoItem>& out);
Result<std::vector<Item>> parse_items_json(std::string_view text);

// ---- Reading from a dynamic value built in memory (same rules) ----

Result<VideoItem> video_item_from_value(const nlohmann::ordered_json& value);
Result<ChannelItem> channel_item_from_value(const nlohmann::ordered_json& value);
Result<PlaylistItem> playlist_item_from_value(const nlohmann::ordered_json& value);
Result<Item> deserialize_item_value(const nlohmann::ordered_json& value);

}  // namespace kelvarin
