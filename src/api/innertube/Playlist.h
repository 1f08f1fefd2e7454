#pragma once
// The first page of a YouTube playlist through the anonymous web client: the playlist's own record
// (title, owner, video count, cover, first video), its description, its videos and the continuation
// for more. Both header styles of the answers are read (the newer one when the answer has it).
//
// Threads: fetch_playlist_page blocks (worker threads only); read_playlist_page is pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/innertube/InnerTube.h"
#include "core/Clock.h"
#include "core/Result.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

namespace kelvarin {

struct PlaylistInfo {
  PlaylistItem playlist;  // id as requested (without "VL"); thumbnail and first video from `videos`
  std::optional<std::string> description;
  std::vector<VideoItem> videos;  // the first page, in answer order
  std::optional<std::string> continuation;
  // Read through the signed-in TV client (playlist_page_job), whose token its next pages then need.
  bool via_account = false;
};

// Reads the browse answer of the playlist `playlist_id`; ages are counted back from the clock.
PlaylistInfo read_playlist_page(std::string_view playlist_id, JsonView answer, const Clock& clock = system_clock());

// Browses "VL" + the id and reads the answer. Worker thread only.
Result<PlaylistInfo> fetch_playlist_page(const ContentLocale& locale, std::string_view playlist_id);

}  // namespace kelvarin
