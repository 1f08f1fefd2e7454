#pragma once
// The playlist page's rules in plain C++: which playlist it shows (a local one or a YouTube one),
// the header's title, count and duration line and which buttons it has, the rows the search and
// the sort choice give (each keeping its place in the playlist), what playing a row hands the
// player, and the texts of "Remove watched".
//
// Thread safety: pure functions.

#include "model/Items.h"
#include "ui/kit/ListHelpers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvarin::ui::playlist {

// A local playlist's id in the store, or a YouTube playlist's id.
struct LocalSource {
  int64_t id = 0;
  bool operator==(const LocalSource&) const = default;
};
struct YouTubeSource {
  std::string id;
  bool operator==(const YouTubeSource&) const = default;
};
using PlaylistSource = std::variant<LocalSource, YouTubeSource>;

inline bool is_local(const PlaylistSource& s) { return std::holds_alternative<LocalSource>(s); }

// The list id the player's queue and the Watch route carry: "local:<n>" or the YouTube id.
std::string list_id(const PlaylistSource& source);
// The playlist's web page: <web origin>/playlist?list=<id>; none for a local playlist.
std::optional<std::string> playlist_link(const PlaylistSource& source, std::string_view web_origin);

enum class PlaylistSort : uint8_t { Default = 0, Title = 1, Longest = 2, Shortest = 3, Channel = 4 };
// The sort chips in order, with their English labels ("pl-sort-<n>").
inline constexpr std::array<std::pair<PlaylistSort, std::string_view>, 5> kSortChips = {{
    {PlaylistSort::Default, "Default"},
    {PlaylistSort::Title, "Title"},
    {PlaylistSort::Longest, "Longest"},
    {PlaylistSort::Shortest, "Shortest"},
    {PlaylistSort::Channel, "Channel"},
}};

// A row: the video and its 0-based place in the loaded list, which it keeps under any search and sort.
using PlaylistEntry = std::pair<size_t, VideoItem>;

// The places in the loaded list of the videos the search text keeps (trimmed and lower-cased here),
// in the sort's order.
std::vector<size_t> playlist_order(const std::vector<VideoItem>& videos, std::string_view search, PlaylistSort sort);
// The same as rows of copies.
std::vector<PlaylistEntry> playlist_rows(const std::vector<VideoItem>& videos, std::string_view search,
                                         PlaylistSort sort);

// The count and duration line: the count text when given, else the count of the loaded videos
// ("1 video", "2 videos"); then, when the loaded videos last at least a second, ", 1 h 2 min" or
// ", 0 min".
std::string count_line(const std::optional<std::string>& count_text, const std::vector<VideoItem>& videos);

// The title the header shows: a protected local playlist's and a YouTube playlist's placeholder
// ("Playlist", before its record came) through the interface's language, any other as it is.
std::string shown_title(const std::string& title, bool is_protected_local, bool youtube_without_record);

struct HeaderButtons {
  bool save = false;            // "pl-save": a YouTube playlist whose record came
  bool remove_watched = false;  // "pl-rm-watched": the local "Watch later", or the account's "WL"
  bool rename = false;          // "pl-rename" and "pl-del": a local playlist of the user's own
  bool row_buttons = false;     // "up-", "dn-", "rm-": a local playlist
};
HeaderButtons header_buttons(const PlaylistSource& source, bool is_protected, const std::string& title,
                             bool has_record);

// "Remove watched": the ids of the listed videos that have watch positions, in list order; the
// confirmation's text and the toast after it ("video" for one, "videos" otherwise).
std::vector<std::string> watched_video_ids(const std::vector<VideoItem>& videos,
                                           const std::function<bool(const std::string&)>& watched);
std::string remove_watched_question(size_t count, std::string_view playlist_title);
std::string removed_watched_toast(size_t count);
std::string no_watched_toast(std::string_view playlist_title);

// The videos without those whose id is in `ids`, in their order.
void drop_videos(std::vector<VideoItem>& videos, const std::vector<std::string>& ids);

// What playing a row or the whole list hands the player: the queue, where it starts and the list
// id. A row starts at its own place in the playlist, whatever the search and the sort show; a
// shuffle starts at the first of the shuffled list and has no list id.
struct PlayRequest {
  std::vector<VideoItem> queue;
  size_t position = 0;
  std::optional<std::string> list_id;
};
std::optional<PlayRequest> play_entry(const std::vector<VideoItem>& videos, size_t position,
                                      const PlaylistSource& source);
// `shuffle_below(n)`: a uniformly chosen number in [0, n).
std::optional<PlayRequest> play_all(const std::vector<VideoItem>& videos, const PlaylistSource& source, bool shuffle,
                                    const std::function<uint64_t(uint64_t)>& shuffle_below);

}  // namespace kelvarin::ui::playlist
