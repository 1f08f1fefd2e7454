/*
 * Fetches the signed-in account's feeds and playlists by posting browse requests as the TV client
 * and turning the JSON answers into pages. Feeds and continuations go through browse_feed, which
 * can also harvest history-removal tokens from the raw answer before the items are parsed. Those
 * tokens live in one process-wide map, so a lookup by video id succeeds only after a page carrying
 * that video's token has been read. The job functions at the end wrap these calls for workers, and
 * the subscriptions job falls back to refreshing the store's channels.
 */
#include "api/accounts/TvFeeds.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/AvatarCache.h"
#include "api/accounts/TvClient.h"
#include "api/innertube/Browse.h"
#include "api/innertube/ChannelFeed.h"
#include "model/ItemFilters.h"
#include "model/ItemParser.h"
#include "model/JsonHelpers.h"
#include "model/LockupParser.h"
#include "model/Unicode.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace kelvarin::auth {

namespace {

// Maps a video id to its removal token; hold mutex for every access to tokens.
struct TokenMap {
  std::mutex mutex;
  std::unordered_map<std::string, std::string> tokens;
};

// The map is allocated once, on first use, and never destroyed, so a worker still running during
// program exit cannot touch a dead mutex.
TokenMap& history_tokens() {
  static auto* m = new TokenMap();
  return *m;
}

enum class Remember { No, Yes };

// Errors from the request are returned before anything is remembered or parsed. The body is
// consumed.
Result<VideoPage> browse_feed(nlohmann::ordered_json body, Remember remember,
                              std::optional<std::string_view> hl = std::nullopt) {
  KEL_TRY(auto answer, tv_innertube_post("browse", std::move(body), hl));
  if (remember == Remember::Yes) remember_history_tokens(answer.root());
  ItemPage page;
  parse_items(answer.root(), page, accounts_clock());
  return fill_channel_avatars(std::move(page));
}

nlohmann::ordered_json browse_id(std::string_view id) {
  nlohmann::ordered_json body;
  body["browseId"] = id;
  return body;
}

// Appends an (id, token) pair for each tile that has both, walking depth-first. Branches deeper
// than kMaxJsonWalkDepth are skipped, which bounds the recursion on server-supplied JSON.
void find_history_video_ids_at(JsonView value, std::vector<std::pair<std::string, std::string>>& out, int depth) {
  if (depth > kMaxJsonWalkDepth) return;
  if (value.is_object()) {
    if (JsonView tile = value["tileRenderer"]) {
      auto id = tile.at_pointer("/onSelectCommand/watchEndpoint/videoId").string_copy();
      auto token = find_history_feedback_tokens(tile);
      if (id && token) out.emplace_back(std::move(*id), std::move(*token));
      // A tile ends the walk of its branch, whether or not it gave a pair, so its own contents are
      // searched only for its token.
      return;
    }
    for (auto member : value.members()) find_history_video_ids_at(JsonView(member.value), out, depth + 1);
  } else if (value.is_array()) {
    for (auto element : value.elements()) find_history_video_ids_at(JsonView(element), out, depth + 1);
  }
}

// Returns the first match in document order, testing an object itself before its members.
std::optional<std::string> find_feedback_token_at(JsonView value, int depth) {
  if (depth > kMaxJsonWalkDepth) return std::nullopt;
  if (value.is_object()) {
    if (JsonView item = value["menuServiceItemRenderer"]) {
      std::string label = unicode_lower(item.at_pointer("/text/runs/0/text").string().value_or(""));
      auto token = item.at_pointer("/serviceEndpoint/feedbackEndpoint/feedbackToken").string_copy();
      // The label decides which menu entry counts, since other entries can carry feedback tokens
      // too. "Remove from watch history" matches after lowercasing; "Not interested" does not, and
      // the search goes on.
      if (token && (label.find("history") != std::string::npos || label.find("remove") != std::string::npos))
        return token;
    }
    for (auto member : value.members())
      if (auto token = find_feedback_token_at(JsonView(member.value), depth + 1)) return token;
  } else if (value.is_array()) {
    for (auto element : value.elements())
      if (auto token = find_feedback_token_at(JsonView(element), depth + 1)) return token;
  }
  return std::nullopt;
}

}  // namespace

Result<VideoPage> tv_home_feed() { return browse_feed(browse_id("FEwhat_to_watch"), Remember::No); }
Result<VideoPage> tv_subscriptions_feed() { return browse_feed(browse_id("FEsubscriptions"), Remember::No); }
Result<VideoPage> tv_watch_history_feed() {
  return browse_feed(browse_id("FEhistory"), Remember::Yes, kHistoryLanguage);
}

// Remembering is on for each continuation because the token does not tell which feed it came from;
// a page without matching menu entries adds nothing to the map.
Result<VideoPage> tv_browse_continuation(std::string_view token, std::optional<std::string_view> hl) {
  nlohmann::ordered_json body;
  body["continuation"] = token;
  return browse_feed(std::move(body), Remember::Yes, hl);
}

// Only a failure of the first page is returned as an error. With pages = 4 there are at most four
// requests: the first page and three continuations. With pages = 0 the first page is still
// requested, but the result is empty.
Result<std::vector<VideoItem>> tv_subscriptions_feed_pages(uint32_t pages) {
  KEL_TRY(VideoPage current, tv_subscriptions_feed());
  std::vector<VideoItem> result;
  IdSet seen;
  uint32_t taken = 0;
  while (taken < pages) {
    for (auto& video : current.videos)
      if (seen.insert(video.id).second) result.push_back(std::move(video));
    // Moved out of current so that the token passed below does not depend on the page about to be
    // replaced.
    auto next = std::move(current.continuation);
    ++taken;
    if (taken >= pages || !next) break;
    auto page = tv_browse_continuation(*next);
    if (!page) break;
    current = std::move(page).value();
  }
  return result;
}

// Builds the record from an answer already fetched. Without a header the title, count and channel
// stay at their defaults, while the videos and continuation are still filled in.
PlaylistInfo read_tv_playlist(std::string_view playlist_id, JsonView answer) {
  ItemPage page;
  parse_items(answer, page, accounts_clock());
  VideoPage videos = tv_tile_to_video(std::move(page));

  PlaylistInfo info;
  info.playlist.id = std::string(playlist_id);
  if (JsonView header = json_find_key(answer, "entityMetadataRenderer")) {
    if (header.is_object()) info.playlist.title = text_of(header["title"]);
    std::vector<std::string> lines = map_tile_items(json_find_all(header, "lineItemRenderer"));
    // The header's lines are told apart by their wording. Lines "Some Channel" and "12 videos"
    // give the count text "12 videos" and the channel name "Some Channel"; if "12 videos" comes
    // first, no channel name is set.
    for (const auto& line : lines) {
      if (unicode_lower(line).find("video") != std::string::npos) {
        info.playlist.video_count_text = line;
        break;
      }
    }
    if (!lines.empty() && unicode_lower(lines[0]).find("video") == std::string::npos)
      info.playlist.channel_name = lines[0];
  }
  // The thumbnail and first id must be copied before the list is moved into info below.
  if (!videos.videos.empty()) {
    info.playlist.thumbnail = videos.videos.front().thumbnail;
    info.playlist.first_video_id = videos.videos.front().id;
  }
  info.videos = std::move(videos.videos);
  info.continuation = std::move(videos.continuation);
  return info;
}

// The prefix is only for the request: "WL" is browsed as "VLWL", but the record keeps "WL".
Result<PlaylistInfo> tv_browse_playlist(std::string_view playlist_id) {
  KEL_TRY(auto answer, tv_innertube_post("browse", browse_id("VL" + std::string(playlist_id))));
  return read_tv_playlist(playlist_id, answer.root());
}

// The JSON walk runs before the lock is taken, so lookups wait only for the inserts. A newer token
// replaces the one stored for the same video.
void remember_history_tokens(JsonView answer) {
  std::vector<std::pair<std::string, std::string>> pairs;
  find_history_video_ids(answer, pairs);
  if (pairs.empty()) return;
  TokenMap& map = history_tokens();
  std::lock_guard lock(map.mutex);
  for (auto& [id, token] : pairs) map.tokens[std::move(id)] = std::move(token);
}

void find_history_video_ids(JsonView value, std::vector<std::pair<std::string, std::string>>& out) {
  find_history_video_ids_at(value, out, 0);
}

std::optional<std::string> find_history_feedback_tokens(JsonView value) { return find_feedback_token_at(value, 0); }

// Returns a copy, which stays valid after the lock is released and another thread erases or
// replaces the entry.
std::optional<std::string> history_feedback_token(std::string_view video_id) {
  TokenMap& map = history_tokens();
  std::lock_guard lock(map.mutex);
  auto it = map.tokens.find(std::string(video_id));
  if (it == map.tokens.end()) return std::nullopt;
  return it->second;
}

// Does nothing for an id that has no token.
void forget_history_feedback_token(std::string_view video_id) {
  TokenMap& map = history_tokens();
  std::lock_guard lock(map.mutex);
  map.tokens.erase(std::string(video_id));
}

void reset_history_tokens_for_tests() {
  TokenMap& map = history_tokens();
  std::lock_guard lock(map.mutex);
  map.tokens.clear();
}

Result<std::vector<PlaylistItem>> job_tv_account_playlists() { return tv_account_playlists(); }

Result<VideoPage> job_tv_browse_continuation(std::string token) {
  return tv_browse_continuation(token, kHistoryLanguage);
}

// Both routes end in an ItemPage; the TV route converts its videos back into list items.
Result<ItemPage> job_playlist_continuation(const ContentLocale& locale, std::string token, bool from_tv) {
  if (!from_tv) return browse_continuation(locale, token);
  KEL_TRY(VideoPage page, tv_browse_continuation(token));
  return video_page_items(std::move(page));
}

Result<VideoPage> job_tv_history_feed() { return tv_watch_history_feed(); }

Result<FeedRefreshResult> job_tv_subscriptions_feed(Store& store, const ContentLocale& locale, FeedFlags flags,
                                                    ProfileFilter filter, std::shared_ptr<FeedRefreshProgress> progress,
                                                    bool account) {
  if (account) {
    // A failed request and an empty list are treated alike: both fall through to the channel
    // refresh. The progress object is not touched on the account path.
    auto videos = tv_subscriptions_feed_pages(4);
    if (videos && !videos->empty()) {
      sort_feed_newest_first(*videos);
      return FeedRefreshResult{std::move(videos).value(), 0};
    }
  }
  return refresh_subscription_feed(store, filter, progress, channel_uploads_fetch(store, locale), flags);
}

}  // namespace kelvarin::auth
