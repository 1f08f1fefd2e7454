#pragma once
// The job bodies through which pages run the InnerTube operations off the UI thread. Each job owns its
// inputs (passed by value), makes its one call (or the few its rules say) and returns one result for
// the worker helper to hand back to the page.
//
// Pages that can start the same load again before the first answer arrives (Home, Search, the
// channel page) number their requests; the jobs of those loads carry the number back with their
// result, first loads and next-page loads alike, so a page can drop an answer to an older request.
//
// Threads: every job blocks and runs on its own worker thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/innertube/Browse.h"
#include "api/innertube/Channel.h"
#include "api/innertube/Comments.h"
#include "api/innertube/InnerTube.h"
#include "api/innertube/LiveChat.h"
#include "api/innertube/Playlist.h"
#include "api/innertube/Shorts.h"
#include "api/innertube/WatchNext.h"
#include "core/Result.h"
#include "model/Items.h"

namespace kelvarin {

// A result with the number of the request it answers.
template <typename T>
struct Numbered {
  uint64_t request = 0;
  Result<T> result;
};

// Channel page: first screen, the Videos tab, search in the channel, and further pages.
Numbered<ChannelInfo> channel_page_job(const ContentLocale& locale, uint64_t request, std::string channel_id,
                                       std::optional<std::string> params);
Numbered<ChannelInfo> channel_videos_job(const ContentLocale& locale, uint64_t request, std::string channel_id);
Numbered<ItemPage> channel_search_job(const ContentLocale& locale, uint64_t request, std::string channel_id,
                                      std::string query);
Numbered<ItemPage> browse_continuation_job(const ContentLocale& locale, uint64_t request, std::string token);

// Home's next page. A signed-in feed's token carries its source: "web:" (the browser session's
// feed) or "acct:" (the TV client's); the next token keeps the prefix. Any other token is an
// anonymous browse continuation.
Numbered<ItemPage> browse_feed_job(const ContentLocale& locale, uint64_t request, std::string token);

// Search page.
Numbered<ItemPage> search_job(const ContentLocale& locale, uint64_t request, std::string query, SearchFilters filters);
Numbered<ItemPage> search_continuation_job(const ContentLocale& locale, uint64_t request, std::string token);

// Watch page and Shorts page.
Result<WatchNext> watch_next_job(const ContentLocale& locale, std::string video_id,
                                 std::optional<std::string> playlist_id);
Result<WatchNext> shorts_watch_next_job(const ContentLocale& locale, std::string video_id);
Result<ItemPage> next_continuation_job(const ContentLocale& locale, std::string token);
Result<CommentsPage> comments_job(const ContentLocale& locale, std::string token);
Result<LiveChatBatch> live_chat_job(const ContentLocale& locale, std::string continuation);
// The next Shorts batch: of a Shorts sequence when `continues_sequence`, else of a Shorts search
// (its videos marked as Shorts, channels and playlists dropped).
Result<ShortsSequence> shorts_more_job(const ContentLocale& locale, std::string token, bool continues_sequence);

// A YouTube playlist. Signed in with the device sign-in, the TV client reads the account's own lists
// ("WL", "LL", "LL…") and stands in when the web page fails or is empty. Signed out, a failing web page
// is reported with its own error; only "WL" and "LL" still try the TV client.
Result<PlaylistInfo> playlist_page_job(const ContentLocale& locale, std::string playlist_id);

Result<ResolvedUrl> resolve_url_job(const ContentLocale& locale, std::string address);

// Jobs whose callers join them and take failures as empty results.
std::vector<Item> browse_items_job(const ContentLocale& locale, std::string browse_id);
// The seed's related videos that are neither Shorts nor upcoming.
std::vector<VideoItem> related_videos_job(const ContentLocale& locale, std::string video_id);
// The first 8 search results that are videos, neither Shorts nor upcoming.
std::vector<VideoItem> search_videos_job(const ContentLocale& locale, std::string query);

// Avatar-cache entries: ("id:<channel id>", avatar) and ("name:<name trimmed, lower-cased>",
// "<id>|<avatar>", or "" when no channel with an avatar was found).
using AvatarCacheEntries = std::vector<std::pair<std::string, std::string>>;
AvatarCacheEntries channel_avatar_job(const ContentLocale& locale, std::string channel_id);
AvatarCacheEntries find_channel_job(const ContentLocale& locale, std::string name);

}  // namespace kelvarin
