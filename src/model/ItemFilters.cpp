/*
 * Picks entries out of mixed lists by kind, by flag and by id. The list filters that return videos
 * share keep_videos, which passes over the list once and moves out what a predicate accepts;
 * filter_unseen_items also keeps the other kinds, so it has a loop of its own. Only
 * keep_first_video_by_id changes the id set it is given.
 */
#include "model/ItemFilters.h"

#include "model/Unicode.h"

namespace kelvarin {
namespace {

template <typename Keep>
std::vector<VideoItem> keep_videos(std::vector<Item>& items, Keep&& keep) {
  std::vector<VideoItem> out;
  out.reserve(items.size());
  for (auto& item : items) {
    auto* video = std::get_if<VideoItem>(&item);
    // The predicate runs before the move, so it still sees the whole video.
    if (video && keep(*video)) out.push_back(std::move(*video));
  }
  return out;
}

}  // namespace

std::vector<VideoItem> videos_only(std::vector<Item> items) {
  return keep_videos(items, [](const VideoItem&) { return true; });
}

std::vector<VideoItem> videos_as_shorts(std::vector<Item> items) {
  auto videos = videos_only(std::move(items));
  for (auto& v : videos) v.is_short = true;
  return videos;
}

std::vector<VideoItem> videos_not_short_or_upcoming(std::vector<Item> items) {
  return keep_videos(items, [](const VideoItem& v) { return !v.is_short && !v.is_upcoming; });
}

std::optional<VideoItem> keep_first_video_by_id(Item item, IdSet& seen) {
  auto* video = std::get_if<VideoItem>(&item);
  // insert both looks up and adds the id. The kind is tested first, so a channel or playlist
  // leaves `seen` untouched.
  if (!video || !seen.insert(video->id).second) return std::nullopt;
  return std::move(*video);
}

std::vector<VideoItem> filter_videos_not_in_set(std::vector<Item> items, const IdSet& ids) {
  return keep_videos(items, [&](const VideoItem& v) { return ids.empty() || !ids.count(v.id); });
}

std::vector<Item> filter_unseen_items(std::vector<Item> items, const IdSet& ids) {
  std::vector<Item> out;
  out.reserve(items.size());
  for (auto& item : items) {
    auto* video = std::get_if<VideoItem>(&item);
    if (!video || ids.empty() || !ids.count(video->id)) out.push_back(std::move(item));
  }
  return out;
}

std::optional<ChannelMatch> first_channel_named(const std::vector<Item>& items, std::string_view name) {
  for (const auto& item : items) {
    auto* channel = std::get_if<ChannelItem>(&item);
    // Only the entry's name is normalised: " News " matches "news", but a `name` of "News" matches
    // nothing.
    if (channel && unicode_lower(trim_unicode(channel->name)) == name) return ChannelMatch{channel->id, channel->avatar};
  }
  return std::nullopt;
}

}  // namespace kelvarin
