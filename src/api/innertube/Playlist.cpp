/*
 * Fetches a playlist's first page and reads it into one record. The reader gathers items from the
 * two places an answer may carry them, keeps the videos, then fills in the title and the details
 * of whichever header style is present, and last takes the cover from the first video. Missing
 * parts leave their fields empty and do not cause an error.
 */
#include "api/innertube/Playlist.h"

#include "api/innertube/Browse.h"
#include "api/innertube/ReadHelpers.h"
#include "model/ItemFilters.h"
#include "model/ItemParser.h"
#include "model/Ids.h"
#include "model/JsonHelpers.h"
#include "model/Unicode.h"

namespace kelvarin {

using namespace innertube_detail;

namespace {

void read_page_header(JsonView header, PlaylistInfo& info) {
  PlaylistItem& playlist = info.playlist;
  // Only a fallback: the caller has already stored the title from the metadata, which wins when it
  // is not empty.
  if (playlist.title.empty()) playlist.title = header["pageTitle"].string_copy().value_or("");

  for (JsonView parts : json_find_all(header, "metadataParts")) {
    for (JsonView part : parts.elements()) {
      auto text = part.at_pointer("/text/content").string();
      // The owner's part shows the owner's avatar, with the text inside the avatar stack.
      if (!text) text = part.at_pointer("/avatarStack/avatarStackViewModel/text/content").string();
      if (!text) continue;
      // Parts carry no label, so the count is recognised by its wording, in any letter case: "12
      // Videos" matches. A later matching part replaces an earlier one.
      if (contains(unicode_lower(*text), "video")) playlist.video_count_text = std::string(*text);
      JsonView browse = json_find_key(part, "browseEndpoint");
      auto id = browse["browseId"].string();
      // A link to a channel is what marks a part as the owner's; its text then gives the name, so
      // "by Ann" is stored as "Ann".
      if (browse.is_object() && id && is_channel_browse_id(*id)) {
        playlist.channel_id = std::string(*id);
        std::string_view name = *text;
        while (name.starts_with("by ")) name.remove_prefix(3);
        playlist.channel_name = std::string(name);
      }
    }
  }

  JsonView preview = json_find_key(header, "descriptionPreviewViewModel");
  info.description = json_get_string(preview, "/description/content");
}

// Also reached when the answer has neither header; the fields then stay absent.
void read_old_header(JsonView header, PlaylistInfo& info) {
  if (!header.is_object()) return;
  info.playlist.video_count_text = non_empty_text(header["numVideosText"]);
  info.playlist.channel_name = non_empty_text(header["ownerText"]);
  info.description = non_empty_text(header["descriptionText"]);
}

}  // namespace

PlaylistInfo read_playlist_page(std::string_view playlist_id, JsonView answer, const Clock& clock) {
  PlaylistInfo info;
  info.playlist.id = std::string(playlist_id);

  ItemPage page;
  parse_items(answer["contents"], page, clock);
  // A first page fetched by its own continuation token carries its items in a reload command next to
  // an empty "contents".
  if (JsonView actions = answer["onResponseReceivedActions"]) parse_items(actions, page, clock);
  info.videos = videos_only(std::move(page.items));
  info.continuation = std::move(page.continuation);

  // Must be set before the header is read, because read_page_header tests whether it is empty.
  info.playlist.title = json_get_string(answer, "/metadata/playlistMetadataRenderer/title").value_or("");
  if (JsonView header = answer.at_pointer("/header/pageHeaderRenderer")) {
    read_page_header(header, info);
  } else {
    read_old_header(answer.at_pointer("/header/playlistHeaderRenderer"), info);
  }

  // front() needs at least one video; an empty playlist keeps no cover and no first video.
  if (!info.videos.empty()) {
    info.playlist.thumbnail = info.videos.front().thumbnail;
    info.playlist.first_video_id = info.videos.front().id;
  }
  return info;
}

Result<PlaylistInfo> fetch_playlist_page(const ContentLocale& locale, std::string_view playlist_id) {
  std::string browse_id = "VL";
  // A playlist is browsed under its prefixed id, "PL123" as "VLPL123", while the record keeps the
  // id as requested.
  browse_id += playlist_id;
  KEL_TRY(JsonDocument answer, innertube_browse(locale, browse_id));
  return read_playlist_page(playlist_id, answer.root());
}

}  // namespace kelvarin
