#pragma once
// The three records every list of the program is made of (videos, channels, playlists), the tagged
// entry that holds one of them, a page of entries, and their stored JSON forms.
//
// Stored form: one JSON object per record with every field as a member, in declaration order, an
// absent optional written as null (a VideoItem always has 16 members, the others 7). Readers take
// members in any order, skip names they do not know, read a missing or null optional as absent, and
// fail on a missing or mistyped required field, on a key given twice, and on a number that is not a
// plain integer where an integer is expected. An Item is stored as {"Video": {...}} (or "Channel",
// "Playlist").
//
// Thread safety: plain values; every function is pure and may be called from any thread.

#include "core/Result.h"
#include "model/JsonView.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvarin {

struct VideoItem {
  std::string id;
  std::string title;         // as shown; may be empty
  std::string channel_name;  // as shown; may be empty
  std::optional<std::string> channel_id;
  std::optional<std::string> channel_avatar;  // image address
  std::string thumbnail;                      // image address
  std::optional<std::string> compact_thumbnail;
  std::optional<std::string> duration_text;
  std::optional<uint64_t> duration_secs;
  std::optional<std::string> views_text;
  std::optional<std::string> published_text;  // usually relative to now ("3 days ago")
  std::optional<int64_t> published_ts;        // Unix seconds; may be estimated from published_text
  std::optional<std::string> description_snippet;
  bool is_live = false;
  bool is_short = false;
  bool is_upcoming = false;

  bool operator==(const VideoItem&) const = default;
};

struct ChannelItem {
  std::string id;
  std::string name;  // may be empty
  std::optional<std::string> avatar;
  std::optional<std::string> handle;  // begins with "@"
  std::optional<std::string> subscribers_text;
  std::optional<std::string> video_count_text;
  std::optional<std::string> description;

  bool operator==(const ChannelItem&) const = default;
};

struct PlaylistItem {
  std::string id;
  std::string title;  // may be empty
  std::optional<std::string> thumbnail;
  std::optional<std::string> channel_name;
  std::optional<std::string> channel_id;
  std::optional<std::string> video_count_text;
  std::optional<std::string> first_video_id;  // starts playing the playlist

  bool operator==(const PlaylistItem&) const = default;
};

// One list entry. The alternative's index is its tag: Video, Channel, Playlist.
using Item = std::variant<VideoItem, ChannelItem, PlaylistItem>;

enum class ItemKind { Video = 0, Channel = 1, Playlist = 2 };

inline ItemKind item_kind(const Item& item) { return static_cast<ItemKind>(item.index()); }
// "Video", "Channel" or "Playlist": the tag of the stored form.
std::string_view item_kind_name(ItemKind kind);

inline const VideoItem* as_video(const Item& item) { return std::get_if<VideoItem>(&item); }
inline const ChannelItem* as_channel(const Item& item) { return std::get_if<ChannelItem>(&item); }
inline const PlaylistItem* as_playlist(const Item& item) { return std::get_if<PlaylistItem>(&item); }

// One page of a list answer. Never stored.
struct ItemPage {
  std::vector<Item> items;                  // in the order the answer gave them
  std::optional<std::string> continuation;  // fetches the next page; absent on the last one

  bool operator==(const ItemPage&) const = default;
};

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
// record). Whatever `out` held is replaced; on an error it holds no meaningful record. Same results and errors as parse_video_item_json.
Status parse_video_item_json_into(std::string_view text, VideoItem& out);
Result<PlaylistItem> parse_playlist_item_json(std::string_view text);
Result<std::vector<VideoItem>> parse_video_items_json(std::string_view text);
Result<std::vector<Item>> parse_items_json(std::string_view text);

// ---- Reading from a dynamic value built in memory (same rules) ----

Result<VideoItem> video_item_from_value(const nlohmann::ordered_json& value);
Result<ChannelItem> channel_item_from_value(const nlohmann::ordered_json& value);
Result<PlaylistItem> playlist_item_from_value(const nlohmann::ordered_json& value);
Result<Item> deserialize_item_value(const nlohmann::ordered_json& value);

}  // namespace kelvarin
