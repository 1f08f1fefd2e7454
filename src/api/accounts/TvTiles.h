#pragma once
// Reading TV-client answers: the account's own playlists, and a parsed page of TV items reduced to
// its unique videos with publish times.
//
// Threads: tv_account_playlists blocks (worker threads only); the readers are pure.

#include "core/Result.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvarin::auth {

// A page of videos of a signed-in TV feed.
struct VideoPage {
  std::vector<VideoItem> videos;
  std::optional<std::string> continuation;

  bool operator==(const VideoPage&) const = default;
};

// The playlist tiles of an answer, each playlist once (the first tile of an id wins).
std::vector<PlaylistItem> read_account_playlists(JsonView answer);

// Browses "FEplaylist_aggregation" as the TV client.
Result<std::vector<PlaylistItem>> tv_account_playlists();

// The page's videos, each id once (the first), with `published_ts` estimated from `published_text`
// where it has none; channels and playlists dropped; the continuation unchanged.
VideoPage tv_tile_to_video(ItemPage page);

// The videos of a page as list items again (for callers that page through ItemPages).
ItemPage video_page_items(VideoPage page);

}  // namespace kelvarin::auth
