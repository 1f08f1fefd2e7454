/*
 * Turns stored or fetched records into the lists that pages show, by filling in, filtering and
 * sorting them without keeping any state between calls. Text searches all end in one containment
 * test, and the playlist search builds on the same title-or-channel match as the history search.
 * Playlist views can work either with positions into an untouched list or with (position, video)
 * pairs that own their videos; both go through one sorting template, so the two forms come out in
 * the same order.
 */
#include "ui/kit/ListHelpers.h"

#include "core/Text.h"
#include "model/Unicode.h"
#include "ui/kit/ContentFilter.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kelvarin::ui {

namespace {
// Only the text is lower-cased here, so a query such as "Cat" would never match. An empty query
// matches everything and skips the lower-casing.
bool lower_contains(std::string_view text, std::string_view query) {
  return query.empty() || unicode_lower(text).find(query) != std::string::npos;
}
}  // namespace

VideoItem history_entry_video(HistoryEntry entry) {
  VideoItem& v = entry.video;
  // Live and upcoming videos stay without a length. The range test also rejects NaN, since its
  // comparisons are false, and keeps the cast below in range; 125.9 becomes 125 seconds.
  if (!v.duration_text && !v.is_live && !v.is_upcoming && entry.duration >= 1 && entry.duration < 1e9) {
    const auto seconds = static_cast<uint64_t>(entry.duration);
    v.duration_secs = seconds;
    v.duration_text = clock_time_text(seconds);
  }
  // `v` is a reference into the parameter, so without the explicit move the video would be copied.
  return std::move(v);
}

std::vector<VideoItem> history_rows_into_videos(std::vector<HistoryEntry> rows) {
  std::vector<VideoItem> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back(history_entry_video(std::move(row)));
  return out;
}

std::vector<ChannelTab> collect_channel_items(std::vector<ChannelTab> tabs, const FilterRules& rules) {
  static constexpr std::array<std::string_view, 9> kShown = {"videos",   "shorts",   "streams",  "shows",    "courses",
                                                             "featured", "podcasts", "releases", "playlists"};
  std::erase_if(tabs, [&](const ChannelTab& t) {
    if (rules.hide_shorts && t.key == "shorts") return true;
    return std::find(kShown.begin(), kShown.end(), t.key) == kShown.end();
  });
  return tabs;
}

std::vector<std::string> filter_history_by_query(std::vector<std::string> searches, std::string_view query) {
  std::erase_if(searches, [&](const std::string& s) { return !lower_contains(s, query); });
  return searches;
}

std::vector<SubscriptionRecord> filter_channels_by_query(std::vector<SubscriptionRecord> channels,
                                                         std::string_view query) {
  std::erase_if(channels, [&](const SubscriptionRecord& c) { return !lower_contains(c.name, query); });
  return channels;
}

std::vector<PlaylistItem> drop_liked_videos_playlist(std::vector<PlaylistItem> playlists) {
  std::erase_if(playlists, [](const PlaylistItem& p) { return p.id == "LL"; });
  return playlists;
}

std::vector<std::string> collect_map_values(const SbActionMap& actions) {
  std::vector<std::string> out;
  for (const auto& [category, action] : actions)
    if (action != "off") out.push_back(category);
  return out;
}

std::vector<VideoItem> collect_filtered_videos(const std::vector<VideoItem>& videos, std::string_view current_id,
                                               const std::set<std::string, std::less<>>& exclude, size_t skip) {
  // With duplicate ids the first occurrence counts as the current video.
  auto it = std::find_if(videos.begin(), videos.end(), [&](const VideoItem& v) { return v.id == current_id; });
  if (it == videos.end()) return {};
  const auto left = static_cast<size_t>(videos.end() - it);
  // Clamping keeps the iterator from passing the end: with five videos, the current one at index 3
  // and a skip of 4, only 2 steps are taken and the result is empty. A skip of 0 keeps the current
  // video as a candidate.
  it += static_cast<std::ptrdiff_t>(std::min(skip, left));
  std::vector<VideoItem> out;
  for (; it != videos.end(); ++it)
    if (!exclude.contains(it->id)) out.push_back(*it);
  return out;
}

bool cmp_names_case_insensitive(std::string_view a, std::string_view b) { return unicode_lower(a) < unicode_lower(b); }

bool history_entry_matches(std::string_view query, const VideoItem& video) {
  // Title and channel are searched separately, so a query spanning the end of one and the start of
  // the other finds nothing.
  return query.empty() || lower_contains(video.title, query) || lower_contains(video.channel_name, query);
}

std::vector<VideoItem> matching_history_entries(const std::vector<VideoItem>& videos, std::string_view query) {
  std::vector<VideoItem> out;
  for (const auto& v : videos)
    if (history_entry_matches(query, v)) out.push_back(v);
  return out;
}

std::vector<size_t> matching_playlist_positions(const std::vector<VideoItem>& videos, std::string_view query) {
  std::vector<size_t> out;
  out.reserve(videos.size());
  for (size_t i = 0; i < videos.size(); ++i)
    if (history_entry_matches(query, videos[i])) out.push_back(i);
  return out;
}

namespace {

// Orders items stably by the sort mode of the videos they name (`video(item)`), each name
// lower-cased once.
template <typename T, typename VideoOf>
void sort_by_mode(std::vector<T>& items, VideoOf video, int mode) {
  if (items.size() < 2) return;
  auto by_lowered = [&](auto name) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(items.size());
    // Each key carries its item's index, so the items stay in place during the sort and are then
    // moved out exactly once each.
    for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(unicode_lower(name(video(items[i]))), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys) sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
  };
  // Videos of unknown length go last in both length modes: lengths 300, none, 60 become 300, 60,
  // none in mode 2 (none counts as 0) and 60, 300, none in mode 3 (none counts as the maximum).
  static constexpr uint64_t kMissing = std::numeric_limits<uint64_t>::max();
  switch (mode) {
    case 1: by_lowered([](const VideoItem& v) -> const std::string& { return v.title; }); break;
    case 2:
      std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        return video(a).duration_secs.value_or(0) > video(b).duration_secs.value_or(0);
      });
      break;
    case 3:
      std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        return video(a).duration_secs.value_or(kMissing) < video(b).duration_secs.value_or(kMissing);
      });
      break;
    case 4: by_lowered([](const VideoItem& v) -> const std::string& { return v.channel_name; }); break;
    // Mode 0 and unknown modes leave the order as it came.
    default: break;
  }
}

}  // namespace

// Every position must be below `videos.size()`, as the lookup is unchecked. Ties keep the order
// `positions` came in.
void sort_playlist_positions(const std::vector<VideoItem>& videos, std::vector<size_t>& positions, int mode) {
  sort_by_mode(
      positions, [&](size_t i) -> const VideoItem& { return videos[i]; }, mode);
}

std::vector<std::pair<size_t, VideoItem>> matching_playlist_entries(std::vector<VideoItem> videos,
                                                                    std::string_view query) {
  std::vector<std::pair<size_t, VideoItem>> out;
  // The positions are all computed before the loop moves the first video out, so matching never
  // reads a moved-from title. They are distinct, so no video is moved twice.
  for (size_t i : matching_playlist_positions(videos, query)) out.emplace_back(i, std::move(videos[i]));
  return out;
}

void sort_playlist_entries(std::vector<std::pair<size_t, VideoItem>>& entries, int mode) {
  sort_by_mode(
      entries, [](const std::pair<size_t, VideoItem>& e) -> const VideoItem& { return e.second; }, mode);
}

}  // namespace kelvarin::ui
