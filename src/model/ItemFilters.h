#pragma once
// Turning mixed lists of entries into the lists their consumers show: videos only, Shorts,
// no upcoming streams, and further pages without entries the list already holds. Each rule moves
// the list it is given and keeps the order of what it keeps.
//
// Thread safety: pure functions; any thread. An IdSet belongs to its caller.

#include "model/Items.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// Ids compared byte for byte.
using IdSet = std::unordered_set<std::string>;

// Every video entry, unchanged; channels and playlists dropped.
std::vector<VideoItem> videos_only(std::vector<Item> items);
// Every video entry, marked as a Short.
std::vector<VideoItem> videos_as_shorts(std::vector<Item> items);
// Videos that are neither Shorts nor upcoming (live ones stay).
std::vector<VideoItem> videos_not_short_or_upcoming(std::vector<Item> items);

// The video when its id is not in `seen` yet, adding the id; nothing for channels, playlists and
// ids already seen. One set over several pages keeps each id's first occurrence.
std::optional<VideoItem> keep_first_video_by_id(Item item, IdSet& seen);

// Videos whose id is not in `ids` (every video when `ids` is empty); other kinds dropped.
std::vector<VideoItem> filter_videos_not_in_set(std::vector<Item> items, const IdSet& ids);
// Every channel and playlist, and the videos whose id is not in `ids` (everything when empty).
std::vector<Item> filter_unseen_items(std::vector<Item> items, const IdSet& ids);

// Records keyed by an `id` text (chat messages): those whose id is empty or not in `ids`.
template <typename Record>
std::vector<Record> filter_records_not_in_set(std::vector<Record> records, const IdSet& ids) {
  std::vector<Record> kept;
  kept.reserve(records.size());
  for (auto& record : records) {
    if (ids.empty() || record.id.empty() || !ids.count(record.id)) kept.push_back(std::move(record));
  }
  return kept;
}

struct ChannelMatch {
  std::string id;
  std::optional<std::string> avatar;
};

// The first channel entry whose name, trimmed and lower-cased (Unicode), equals `name` byte for
// byte; the caller passes `name` already trimmed and lower-cased.
std::optional<ChannelMatch> first_channel_named(const std::vector<Item>& items, std::string_view name);

}  // namespace kelvarin
