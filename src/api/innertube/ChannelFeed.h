#pragma once
// The recent uploads of one followed channel, for the feed cache behind the subscriptions feed and
// the Home page's local feed: from the channel page's tabs (view counts, durations, Shorts and live
// streams) or from the channel's RSS feed (lighter, one request). The page route refreshes the
// stored name and avatar of a channel that is still followed on the way.
//
// The refresh workers that call this for every followed channel and write the feed cache are the
// store's (refresh_channels); this is their per-channel fetch.
//
// Threads: fetch_channel_uploads blocks (refresh worker threads); it shares nothing with other
// workers but the HTTP client and the store's lock.

#include <optional>
#include <string_view>
#include <vector>

#include "api/innertube/Channel.h"
#include "api/innertube/InnerTube.h"
#include "core/Clock.h"
#include "core/Result.h"
#include "model/Items.h"
#include "store/Feed.h"
#include "store/Records.h"

namespace kelvarin {

// Seven days: the age given to Shorts and live entries that carry no publish time.
inline constexpr int64_t kUndatedFeedEntryAge = 604'800;

// A Shorts or Live tab entry as a feed video: channels and playlists give nothing; a video takes the
// subscription's name and id where it has none, and a week-old publish time when it has none.
std::optional<VideoItem> fill_channel_video_defaults(const SubscriptionRecord& subscription, Item item,
                                                     const Clock& clock = system_clock());

// The channel's recent videos. With `full`, the Videos tab (and the Shorts and Live tabs as asked;
// their failures are ignored), falling back to the RSS feed when the Videos tab fails or gives no
// video; without `full`, the RSS feed, without its Shorts unless `include_shorts`. Only a failed RSS
// read fails the call; an empty list is a success. Every video missing a channel name, id or avatar
// takes the subscription's. The channel page renews the name and avatar `store` keeps of a channel it
// still follows. Worker thread only.
Result<std::vector<VideoItem>> fetch_channel_uploads(Store& store, const ContentLocale& locale,
                                                     const SubscriptionRecord& subscription, bool full,
                                                     bool include_shorts, bool include_live,
                                                     const Clock& clock = system_clock());

// fetch_channel_uploads over `store` in `locale` as the store's feed refresh takes it (the store's
// per-channel fetch of refresh_channels): refresh_subscription_feed(store, filter, progress,
// channel_uploads_fetch(store, locale), flags) refreshes the subscriptions feed from YouTube.
ChannelFetch channel_uploads_fetch(Store& store, ContentLocale locale);

}  // namespace kelvarin
