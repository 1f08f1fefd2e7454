#pragma once
// Everything the watch page shows around a video except its streams, its comments and its chat
// messages: title and counts, the channel block, the description, chapters, the most-replayed heat
// map, the related column with its continuation, the entry points of comments and live chat, and the
// playlist panel when the video plays inside a playlist. One anonymous "next" request.
//
// Reading is lenient: a missing part or a value of another kind leaves its field empty or absent;
// only the request itself can fail.
//
// Threads: parse_watch_next blocks (worker threads only); read_watch_next is pure.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/innertube/InnerTube.h"
#include "core/Clock.h"
#include "core/Result.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

namespace kelvarin {

struct Chapter {
  std::string title;  // may be empty
  std::optional<std::string> thumbnail;
  double start = 0;  // seconds from the start of the video

  bool operator==(const Chapter&) const = default;
};

struct HeatmapPoint {
  double start = 0;     // seconds
  double duration = 0;  // seconds
  float intensity = 0;  // the service's normalised score, as given

  bool operator==(const HeatmapPoint&) const = default;
};

struct PlaylistPanel {
  std::string id;     // may be empty
  std::string title;  // may be empty
  std::vector<VideoItem> videos;
};

struct WatchNext {
  std::string id;  // the requested video id
  std::string title;
  std::string views_text;
  std::string date_text;
  bool is_live = false;
  std::optional<std::string> like_text;  // the like button's title; present even when empty
  std::string channel_id;
  std::string channel_name;
  std::optional<std::string> channel_avatar;
  std::optional<std::string> subscribers_text;  // never empty
  std::string description;
  std::vector<Chapter> chapters;
  std::vector<HeatmapPoint> heatmap;
  std::vector<Item> related;  // every kind, in answer order
  std::optional<std::string> related_continuation;
  std::optional<std::string> comments_continuation;
  std::optional<std::string> comments_top_token;
  std::optional<std::string> comments_newest_token;
  // The comments entry point's count, else the comments panel's; never empty.
  std::optional<std::string> comment_count_text;
  // Top-chat continuation first, All-messages continuation second.
  std::optional<std::pair<std::string, std::string>> live_chat;
  std::optional<PlaylistPanel> playlist;
};

// {"videoId", "contentCheckOk": true, "racyCheckOk": true, "playlistId" when given}.
nlohmann::ordered_json watch_next_body(std::string_view video_id, std::optional<std::string_view> playlist_id);

// Reads a "next" answer for the video `video_id`; publish times given as ages are counted back from
// the clock.
WatchNext read_watch_next(std::string_view video_id, JsonView answer, const Clock& clock = system_clock());

// The "All messages" chat continuation made from the "Top chat" one: the first "CAQY" that follows
// "ggE" and one more character becomes "CAEY". Tokens without it come back unchanged.
std::string all_messages_chat_token(std::string_view top_token);

// Chapters read from the timestamps of a description: at least three lines that carry a timestamp
// among their first three words, the first at 0:00; otherwise none.
std::vector<Chapter> chapters_from_description(std::string_view description);

// POST "next" for the video (inside the playlist when given) and read the answer; an answer without
// its watch results object, or one that yields neither a title nor a channel id, fails ("the answer
// holds no details of the video"). Worker thread only.
Result<WatchNext> parse_watch_next(const ContentLocale& locale, std::string_view video_id,
                                   std::optional<std::string_view> playlist_id = {});

}  // namespace kelvarin
