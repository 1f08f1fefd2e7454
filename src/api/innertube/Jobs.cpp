/*
 * Wraps the blocking page readers as jobs that take their ids, queries and tokens by value and
 * lend views of them to the reader until it returns. Jobs with a Numbered result hand the caller's
 * request number back beside the result, failed or not, so an answer can be matched to its
 * request. Jobs that return plain lists or cache entries turn a failed request into an empty
 * result. browse_feed_job and playlist_page_job also choose between the anonymous client and the
 * signed-in services.
 */
#include "api/innertube/Jobs.h"

#include <fmt/format.h>

#include "api/innertube/SignedIn.h"
#include "model/ItemFilters.h"
#include "model/Unicode.h"

namespace kelvarin {

namespace {

constexpr size_t kSearchSeedVideos = 8;

// A signed-in page's next token keeps the prefix that names its source.
Result<ItemPage> with_prefixed_token(Result<ItemPage> page, std::string_view prefix) {
  // The token "abc" of a "web:" page becomes "web:abc", which browse_feed_job can take apart again
  // for the page after it. A page without a token stays without one, so the feed still ends.
  if (page.ok() && page->continuation) page->continuation = std::string(prefix) + *page->continuation;
  return page;
}

}  // namespace

Numbered<ChannelInfo> channel_page_job(const ContentLocale& locale, uint64_t request, std::string channel_id,
                                       std::optional<std::string> params) {
  std::optional<std::string_view> tab;
  // The view points into params, which this job owns, so it stays valid for the whole fetch.
  if (params) tab = *params;
  return {request, fetch_channel_page(locale, channel_id, tab)};
}

Numbered<ChannelInfo> channel_videos_job(const ContentLocale& locale, uint64_t request, std::string channel_id) {
  return {request, fetch_channel_page(locale, channel_id, kChannelVideosParams)};
}

Numbered<ItemPage> channel_search_job(const ContentLocale& locale, uint64_t request, std::string channel_id,
                                      std::string query) {
  return {request, search_in_channel(locale, channel_id, query)};
}

Numbered<ItemPage> browse_continuation_job(const ContentLocale& locale, uint64_t request, std::string token) {
  return {request, browse_continuation(locale, token)};
}

Numbered<ItemPage> browse_feed_job(const ContentLocale& locale, uint64_t request, std::string token) {
  static constexpr std::string_view kWeb = "web:";
  static constexpr std::string_view kAccount = "acct:";
  std::string_view t = token;
  // The prefix is our own marker and is cut off before the token is sent, then put back on the
  // next token. Without that, the following page would go to the anonymous client.
  if (t.starts_with(kWeb)) {
    auto services = signed_in_services();
    return {request, with_prefixed_token(services->web_home_feed_continuation(t.substr(kWeb.size())), kWeb)};
  }
  if (t.starts_with(kAccount)) {
    auto services = signed_in_services();
    return {request, with_prefixed_token(services->tv_browse_continuation(t.substr(kAccount.size())), kAccount)};
  }
  // A token with neither prefix goes to the anonymous client whole.
  return {request, browse_continuation(locale, token)};
}

Numbered<ItemPage> search_job(const ContentLocale& locale, uint64_t request, std::string query, SearchFilters filters) {
  return {request, innertube_search(locale, query, filters)};
}

Numbered<ItemPage> search_continuation_job(const ContentLocale& locale, uint64_t request, std::string token) {
  return {request, search_continuation(locale, token)};
}

Result<WatchNext> watch_next_job(const ContentLocale& locale, std::string video_id,
                                 std::optional<std::string> playlist_id) {
  std::optional<std::string_view> playlist;
  if (playlist_id) playlist = *playlist_id;
  return parse_watch_next(locale, video_id, playlist);
}

Result<WatchNext> shorts_watch_next_job(const ContentLocale& locale, std::string video_id) {
  return parse_watch_next(locale, video_id);
}

Result<ItemPage> next_continuation_job(const ContentLocale& locale, std::string token) {
  return next_continuation(locale, token);
}

Result<CommentsPage> comments_job(const ContentLocale& locale, std::string token) {
  return parse_comments(locale, token);
}

Result<LiveChatBatch> live_chat_job(const ContentLocale& locale, std::string continuation) {
  return fetch_live_chat(locale, continuation);
}

Result<ShortsSequence> shorts_more_job(const ContentLocale& locale, std::string token, bool continues_sequence) {
  // The flag tells which kind of token this is: one that continues a Shorts sequence, or one from
  // a search, whose videos are then turned into Shorts. The two are read by different requests, so
  // the flag must match the token's source.
  if (continues_sequence) return fetch_shorts_sequence(locale, std::string_view(token));
  KEL_TRY(ItemPage page, search_continuation(locale, token));
  ShortsSequence batch;
  batch.items = videos_as_shorts(std::move(page.items));
  batch.continuation = std::move(page.continuation);
  return batch;
}

Result<PlaylistInfo> playlist_page_job(const ContentLocale& locale, std::string playlist_id) {
  auto services = signed_in_services();
  const bool signed_in = services->device_signed_in();
  // These two lists belong to whoever is signed in, so the same id names a different list for each
  // account.
  const bool own_list = playlist_id == "WL" || playlist_id == "LL";

  auto through_account = [&]() -> Result<PlaylistInfo> {
    KEL_TRY(PlaylistInfo info, services->tv_browse_playlist(playlist_id));
    info.via_account = true;
    return info;
  };
  // Signed in, such a list is read through the account alone: a failure here is returned at once,
  // without trying the web page.
  if (signed_in && (own_list || playlist_id.starts_with("LL"))) return through_account();

  Result<PlaylistInfo> web = fetch_playlist_page(locale, playlist_id);
  // Signed out, any web answer is final, even an empty one. Signed in, an empty list is not
  // trusted yet, as the account may see videos that the anonymous client does not.
  if (web.ok() && (!signed_in || !web->videos.empty())) return web;
  // Signed out, only the account's own lists have a TV reading to offer; any other failure is the
  // web page's own.
  if (!signed_in && !own_list) return web;

  // Reached when signed in with a failed or empty web page, or signed out with a failed web page
  // for an own list. If this fails too, an empty but successful web page is still better than an
  // error; with two failures the account's error is returned.
  Result<PlaylistInfo> tv = through_account();
  if (tv.ok()) return tv;
  if (web.ok()) return web;
  return tv;
}

Result<ResolvedUrl> resolve_url_job(const ContentLocale& locale, std::string address) {
  return resolve_url(locale, address);
}

std::vector<Item> browse_items_job(const ContentLocale& locale, std::string browse_id) {
  auto page = browse_items(locale, browse_id);
  if (!page.ok()) return {};
  return std::move(page->items);
}

std::vector<VideoItem> related_videos_job(const ContentLocale& locale, std::string video_id) {
  auto next = parse_watch_next(locale, video_id);
  if (!next.ok()) return {};
  return videos_not_short_or_upcoming(std::move(next->related));
}

std::vector<VideoItem> search_videos_job(const ContentLocale& locale, std::string query) {
  auto page = innertube_search(locale, query, SearchFilters{});
  if (!page.ok()) return {};
  // Filtering comes before the cut, so Shorts and upcoming videos do not use up places: of 20
  // results with 5 such entries, 15 remain and the first 8 are kept.
  std::vector<VideoItem> videos = videos_not_short_or_upcoming(std::move(page->items));
  if (videos.size() > kSearchSeedVideos) videos.resize(kSearchSeedVideos);
  return videos;
}

AvatarCacheEntries channel_avatar_job(const ContentLocale& locale, std::string channel_id) {
  auto avatar = fetch_channel_avatar(locale, channel_id);
  // Two levels are checked: the request may fail, or succeed without an avatar. Both give no
  // entry, so nothing is recorded for the channel.
  if (!avatar.ok() || !*avatar) return {};
  return {{"id:" + channel_id, std::move(**avatar)}};
}

AvatarCacheEntries find_channel_job(const ContentLocale& locale, std::string name) {
  auto found = find_channel_by_name(locale, name);
  if (!found.ok()) return {};
  // Trimmed and lower-cased, so " Some Name " and "some name" share one entry. Code that looks up
  // the cache must build the key in the same way.
  std::string key = "name:" + unicode_lower(trim_unicode(name));
  const std::optional<ChannelMatch>& match = *found;
  // A search that worked but found no channel, or one without an avatar, is recorded as an empty
  // value, unlike a failed request, which leaves no entry.
  if (!match || !match->avatar) return {{std::move(key), std::string()}};
  // A match fills two entries: the name leads to "id|avatar" and the id to the avatar alone, the
  // same form channel_avatar_job gives, so a later lookup by id can use it.
  return {{std::move(key), fmt::format("{}|{}", match->id, *match->avatar)}, {"id:" + match->id, *match->avatar}};
}

}  // namespace kelvarin
