/*
 * Turns TV-client answers into the account's playlists and into pages of unique videos. The
 * playlist path posts one browse request and passes the answer's root to a reader that only walks
 * JSON; a failed request returns before that reader runs. The video path moves items out of an
 * already parsed page, or wraps them as list items again, and carries the continuation token
 * across both ways.
 */
#include "api/accounts/TvTiles.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/TvClient.h"
#include "model/ItemFilters.h"
#include "model/JsonHelpers.h"
#include "model/LockupParser.h"
#include "model/RelativeTime.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

namespace kelvarin::auth {

std::vector<PlaylistItem> read_account_playlists(JsonView answer) {
  std::vector<PlaylistItem> playlists;
  std::unordered_set<std::string> seen;
  for (JsonView tile : json_find_all(answer, "tileRenderer")) {
    if (!tile.is_object() || tile["contentType"].string() != std::optional<std::string_view>("TILE_CONTENT_TYPE_PLAYLIST"))
      continue;
    auto id = tile["contentId"].string_copy();
    // The id is recorded before the rest is read, so a later tile with the same id is skipped even
    // when the first had no title or thumbnail.
    if (!id || !seen.insert(*id).second) continue;

    PlaylistItem playlist;
    playlist.id = std::move(*id);
    JsonView metadata = tile.at_pointer("/metadata/tileMetadataRenderer");
    if (metadata.is_object()) playlist.title = text_of(metadata["title"]);
    std::vector<std::string> lines = map_tile_items(json_find_all(metadata, "lineItemRenderer"));
    if (!lines.empty()) {
      std::string joined;
      for (const auto& line : lines) {
        // The escaped bytes are a UTF-8 bullet, so the lines "A" and "B" become "A • B".
        if (!joined.empty()) joined += " \xE2\x80\xA2 ";
        joined += line;
      }
      playlist.video_count_text = std::move(joined);
    }
    JsonView thumbnails = tile.at_pointer("/header/tileHeaderRenderer/thumbnail/thumbnails");
    if (thumbnails.is_array() && thumbnails.size() > 0) {
      // The last image, as the TV client lists them from small to large.
      if (auto url = thumbnails[thumbnails.size() - 1]["url"].string_copy()) {
        // An address without a scheme, starting with "//", gets "https:" in front; others pass
        // unchanged.
        playlist.thumbnail = url->rfind("//", 0) == 0 ? "https:" + *url : *url;
      }
    }
    playlists.push_back(std::move(playlist));
  }
  return playlists;
}

Result<std::vector<PlaylistItem>> tv_account_playlists() {
  nlohmann::ordered_json body;
  body["browseId"] = "FEplaylist_aggregation";
  KEL_TRY(auto answer, tv_innertube_post("browse", std::move(body)));
  return read_account_playlists(answer.root());
}

VideoPage tv_tile_to_video(ItemPage page) {
  VideoPage out;
  IdSet seen;
  for (auto& item : page.items) {
    auto video = keep_first_video_by_id(std::move(item), seen);
    if (!video) continue;
    // The estimate counts back from accounts_clock(), so a time already present is kept.
    if (!video->published_ts && video->published_text)
      video->published_ts = parse_relative_published(*video->published_text, accounts_clock());
    out.videos.push_back(std::move(*video));
  }
  out.continuation = std::move(page.continuation);
  return out;
}

ItemPage video_page_items(VideoPage page) {
  ItemPage out;
  out.items.reserve(page.videos.size());
  for (auto& video : page.videos) out.items.emplace_back(std::move(video));
  out.continuation = std::move(page.continuation);
  return out;
}

}  // namespace kelvarin::auth
