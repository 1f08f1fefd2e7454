/*
 * Collects one followed channel's recent videos by one of two routes, the channel page's tabs or
 * the RSS feed. A full fetch tries the Videos tab first, adds the Shorts and Live tabs only once
 * that gave videos, and turns to RSS when the page route returns nothing. Both routes end in the
 * same step, which fills blanks from the subscription record. Along the way the page route writes
 * the name and avatar it read to the store.
 */
#include "api/innertube/ChannelFeed.h"

#include <algorithm>

#include "api/services/Rss.h"
#include "store/Store.h"

namespace kelvarin {

namespace {

// Fills gaps only, so a name, id or avatar the entry already carries wins. This is the one step
// here that sets the avatar.
void apply_channel_defaults(const SubscriptionRecord& subscription, std::vector<VideoItem>& videos) {
  for (VideoItem& video : videos) {
    if (video.channel_name.empty()) video.channel_name = subscription.name;
    if (!video.channel_id) video.channel_id = subscription.channel_id;
    if (!video.channel_avatar) video.channel_avatar = subscription.avatar;
  }
}

// The page route; nothing when the Videos tab failed or gave no video.
std::optional<std::vector<VideoItem>> uploads_from_channel_page(Store& store, const ContentLocale& locale,
                                                                const SubscriptionRecord& subscription,
                                                                bool include_shorts, bool include_live,
                                                                const Clock& clock) {
  auto page = fetch_channel_page(locale, subscription.channel_id, kChannelVideosParams);
  if (!page.ok()) return std::nullopt;
  // The page refreshes the stored name and avatar, but must not follow again a channel the user
  // unfollowed while the refresh ran.
  if (!page->channel.name.empty() && store.is_subscribed(subscription.channel_id)) {
    (void)report_if_failed("upsert_subscription", store.upsert_subscription(subscription.channel_id, page->channel.name,
                                                                            page->channel.avatar));  // logged
  }

  std::vector<VideoItem> videos;
  for (Item& item : page->page.items) {
    if (auto* video = std::get_if<VideoItem>(&item)) videos.push_back(std::move(*video));
  }
  // A page that answers but lists no video (a layout we do not read, a consent page) must not
  // replace the cached list with an empty one: the feed decides.
  if (videos.empty()) return std::nullopt;

  // Runs after the empty check, so these extra requests are made only when the Videos tab gave
  // something. A failed tab adds nothing and leaves the videos already gathered in place.
  auto append_tab = [&](std::string_view params) {
    auto tab = fetch_channel_page(locale, subscription.channel_id, params);
    if (!tab.ok()) return;
    for (Item& item : tab->page.items) {
      if (auto video = fill_channel_video_defaults(subscription, std::move(item), clock)) {
        videos.push_back(std::move(*video));
      }
    }
  };
  if (include_shorts) append_tab(kChannelShortsParams);
  if (include_live) append_tab(kChannelLiveParams);
  return videos;
}

}  // namespace

std::optional<VideoItem> fill_channel_video_defaults(const SubscriptionRecord& subscription, Item item,
                                                     const Clock& clock) {
  auto* video = std::get_if<VideoItem>(&item);
  if (!video) return std::nullopt;
  if (video->channel_name.empty()) video->channel_name = subscription.name;
  if (!video->channel_id) video->channel_id = subscription.channel_id;
  // With the clock at 1,700,604,800 an undated entry gets 1,700,000,000. Entries of the Videos tab
  // do not pass through here, so they keep a missing time.
  if (!video->published_ts) video->published_ts = clock.unix_seconds() - kUndatedFeedEntryAge;
  return std::move(*video);
}

Result<std::vector<VideoItem>> fetch_channel_uploads(Store& store, const ContentLocale& locale,
                                                     const SubscriptionRecord& subscription, bool full,
                                                     bool include_shorts, bool include_live, const Clock& clock) {
  std::vector<VideoItem> videos;
  std::optional<std::vector<VideoItem>> from_page;
  if (full) from_page = uploads_from_channel_page(store, locale, subscription, include_shorts, include_live, clock);
  // A list from the page route holds at least one video, as that route returns nothing instead of
  // an empty list.
  if (from_page) {
    videos = std::move(*from_page);
  } else {
    KEL_TRY(ChannelFeed feed, fetch_channel_feed(subscription.channel_id, clock));
    videos = std::move(feed.videos);
    // Shorts arrive mixed in with the other videos on this route and are taken out by their flag;
    // include_live has no effect here.
    if (!include_shorts) std::erase_if(videos, [](const VideoItem& v) { return v.is_short; });
  }
  apply_channel_defaults(subscription, videos);
  return videos;
}

ChannelFetch channel_uploads_fetch(Store& store, ContentLocale locale) {
  // The store is captured by reference and must outlive the returned function. The locale is the
  // function's own copy, so a language changed later needs a new function.
  return [&store, locale = std::move(locale)](const SubscriptionRecord& channel, bool full, bool shorts, bool live) {
    return fetch_channel_uploads(store, locale, channel, full, shorts, live);
  };
}

}  // namespace kelvarin
