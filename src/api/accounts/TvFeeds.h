#pragma once
// The device account's own feeds through the TV client: Home, subscriptions, watch history, their
// next pages and single playlists (Watch later "WL", Liked "LL" ...). Each read is one "browse"
// request; the answer's items become a page of unique videos with channel avatars.
//
// History pages also leave behind, per video, the token that removes it from the account history
// (history_feedback_tokens, looked up by remove_from_watch_history). Those tokens are found by the
// English labels of the tiles' menus, so history pages are always asked for in English, whatever the
// content language.
//
// Threads: every request blocks (worker threads only); the token map has its own lock, taken only
// to insert, look up or remove, never across a request.

#include "api/accounts/TvTiles.h"
#include "api/innertube/Playlist.h"
#include "core/Result.h"
#include "model/Items.h"
#include "model/JsonFwd.h"
#include "store/Feed.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::auth {

// The language of the history requests.
inline constexpr std::string_view kHistoryLanguage = "en";

Result<VideoPage> tv_home_feed();
Result<VideoPage> tv_subscriptions_feed();
Result<VideoPage> tv_watch_history_feed();
// The next page of the feed that issued the token; `hl` overrides the content language (history).
Result<VideoPage> tv_browse_continuation(std::string_view token,
                                         std::optional<std::string_view> hl = std::nullopt);
// The account's subscription videos from at most `pages` pages, each id once; a later page's failure
// ends the walk quietly.
Result<std::vector<VideoItem>> tv_subscriptions_feed_pages(uint32_t pages);
// "VL<id>" through the TV client; the playlist record from the answer's header.
Result<PlaylistInfo> tv_browse_playlist(std::string_view playlist_id);
PlaylistInfo read_tv_playlist(std::string_view playlist_id, JsonView answer);

// History-removal tokens.
void remember_history_tokens(JsonView answer);
void find_history_video_ids(JsonView value, std::vector<std::pair<std::string, std::string>>& out);
std::optional<std::string> find_history_feedback_tokens(JsonView value);
std::optional<std::string> history_feedback_token(std::string_view video_id);
void forget_history_feedback_token(std::string_view video_id);
void reset_history_tokens_for_tests();

// Worker bodies.
Result<std::vector<PlaylistItem>> job_tv_account_playlists();
// The History page's next page (asked for in English, like the first).
Result<VideoPage> job_tv_browse_continuation(std::string token);
// The Playlist page's next page: through the TV client when its first page came from there, else
// the anonymous web client.
Result<ItemPage> job_playlist_continuation(const ContentLocale& locale, std::string token, bool from_tv);
Result<VideoPage> job_tv_history_feed();
// The subscriptions feed: the account's (four pages, newest first) when `account` is set and it has
// videos, otherwise the refresh of the channels `store` follows, fetched as `flags` say in `locale`.
Result<FeedRefreshResult> job_tv_subscriptions_feed(Store& store, const ContentLocale& locale, FeedFlags flags,
                                                    ProfileFilter filter, std::shared_ptr<FeedRefreshProgress> progress,
                                                    bool account);

}  // namespace kelvarin::auth
