#pragma once
// The three records every list of the program is made of (videos, channels, playlists), the tagged
// entry that holds one of them and a page of entries. Their stored JSON forms, readers and writers
// are in model/ItemsJson.h, so that code handling records does not compile the JSON libraries.
//
// Thread safety: plain values; every function is pure and may be called from any thread.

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

}  // namespace kelvarin
