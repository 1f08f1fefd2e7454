#pragma once
// Small helpers with which pages reduce, filter and reorder the lists they show. Each keeps the
// given order unless it says otherwise; in-place filters take the list by value and return it
// shortened. Search queries arrive lower-cased by the caller; entry texts are lower-cased here with
// full Unicode rules. Names of tabs, ids and actions are compared exactly.
//
// Thread safety: pure functions.

#include "api/innertube/Channel.h"
#include "model/Items.h"
#include "settings/SettingsValues.h"
#include "store/Records.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::ui {

struct FilterRules;

// A history entry's video, with the length the entry keeps beside its progress where the video has
// none: a video opened by a link is recorded before the player knows its length.
VideoItem history_entry_video(HistoryEntry entry);
// The entries' videos, each as history_entry_video gives it.
std::vector<VideoItem> history_rows_into_videos(std::vector<HistoryEntry> rows);
// The tabs the channel page shows: "videos", "shorts" (unless hidden), "streams", "shows", "courses",
// "featured", "podcasts", "releases", "playlists".
std::vector<ChannelTab> collect_channel_items(std::vector<ChannelTab> tabs, const FilterRules& rules);
std::vector<std::string> filter_history_by_query(std::vector<std::string> searches, std::string_view query);
std::vector<SubscriptionRecord> filter_channels_by_query(std::vector<SubscriptionRecord> channels,
                                                         std::string_view query);
// Every playlist but the liked-videos list (id exactly "LL").
std::vector<PlaylistItem> drop_liked_videos_playlist(std::vector<PlaylistItem> playlists);
// The categories whose action is not exactly "off".
std::vector<std::string> collect_map_values(const SbActionMap& actions);
// The entries after the current video (skipping `skip` from it on) whose ids are not in `exclude`;
// empty when the current video is not in the list.
std::vector<VideoItem> collect_filtered_videos(const std::vector<VideoItem>& videos, std::string_view current_id,
                                               const std::set<std::string, std::less<>>& exclude, size_t skip = 1);

// Lower-cases both texts and orders them byte-wise (a prefix first).
bool cmp_names_case_insensitive(std::string_view a, std::string_view b);
bool history_entry_matches(std::string_view query, const VideoItem& video);
std::vector<VideoItem> matching_history_entries(const std::vector<VideoItem>& videos, std::string_view query);
// The places in the list of the videos that match, in order.
std::vector<size_t> matching_playlist_positions(const std::vector<VideoItem>& videos, std::string_view query);
// (position in the full list, video) of the entries that match.
std::vector<std::pair<size_t, VideoItem>> matching_playlist_entries(std::vector<VideoItem> videos,
                                                                    std::string_view query);

// The playlist page's sort modes: 0 playlist order, 1 title, 2 longest first, 3 shortest first,
// 4 channel; stable, each name lower-cased once. The same order for places in `videos` and for
// entries.
void sort_playlist_positions(const std::vector<VideoItem>& videos, std::vector<size_t>& positions, int mode);
void sort_playlist_entries(std::vector<std::pair<size_t, VideoItem>>& entries, int mode);

}  // namespace kelvarin::ui
