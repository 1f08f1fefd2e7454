#pragma once
// Where the Home page's feed comes from, and how it is ordered.
//
// build_home_feed is the blocking job behind every Home load: an Explore category browses its
// channel; "Recently uploaded" collects the newest videos of every source of the user; the Home feed
// takes the first source that yields anything: the browser session's web feed (two attempts), the
// TV account's feed (two attempts), else a feed built on this computer (the local recommendations
// with the followed channels' videos woven in, the followed channels' cached feed refreshed when
// stale, or, for a user with nothing at all, four Explore categories round-robin). Every Home feed
// is reordered by mix_feed_items, so a reload first shows what the last one did not show near its
// top. The Home feed fails only when every source it asked failed (the host unreachable, say): an
// empty page would read as a feed with nothing in it. "Recently uploaded" with nothing recent is an
// empty page (the page says why), an error only when nothing was collected and a source failed.
//
// Continuation tokens carry their source: "web:" and "acct:" before a signed-in feed's token, a bare
// token for an anonymous browse continuation (browse_feed_job continues each with its own source).
//
// Everything the job reads or fetches comes through HomeFeedSources, so the rules run in tests over
// fakes; the wiring's home_feed_sources (ui/startup/Wiring.h) is the program's set.
//
// Threads: build_home_feed, fetch_category_shelves and the sources block (worker threads only);
// several builds may run at once. ShownFeedIds (HomeRunState.h) takes its lock only to copy or to
// replace.

#include "core/Clock.h"
#include "core/Result.h"
#include "model/Items.h"
#include "recommend/Recommend.h"
#include "store/Feed.h"
#include "ui/app/ExploreCategories.h"
#include "ui/pages/home/HomeRunState.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::home {

// The Explore categories the chips show, in the sidebar's order.
using ui::ExploreCategory;
using ui::kExploreCategories;

// The page's categories: 0 the Home feed, 1..7 Explore category n - 1, -1 "Recently uploaded".
inline constexpr int64_t kHomeCategory = 0;
inline constexpr int64_t kRecentCategory = -1;

inline constexpr std::string_view kWebTokenPrefix = "web:";
inline constexpr std::string_view kAccountTokenPrefix = "acct:";

inline constexpr std::chrono::milliseconds kRetryPause{400};
inline constexpr size_t kWovenCachedVideos = 30;
inline constexpr size_t kLocalFeedVideos = 80;
inline constexpr size_t kRecentCandidates = 150;
inline constexpr size_t kRecentKept = 120;
inline constexpr int64_t kRecentDays = 14;
inline constexpr int64_t kRecentWindowSecs = kRecentDays * 86'400;
inline constexpr int64_t kCachedFeedFreshSecs = 3'600;
inline constexpr size_t kMixRun = 8;
inline constexpr size_t kMixRemembered = 24;

// A uniformly chosen number in [0, bound), bound > 0.
using RandomBelow = std::function<uint64_t(uint64_t bound)>;

// Reorders a feed: videos not shown near the top of the last mix first, each run of 8 of them
// shuffled in place, then the already shown ones shuffled as one block; remembers the video ids among
// the first 24 entries of the result.
std::vector<Item> mix_feed_items(std::vector<Item> items, ShownFeedIds& shown,
                                 const RandomBelow& random_below = kelvarin::thread_random_below);

// The recommendations with a cached channel video after every third one, while any of the first 30
// cached videos remain; the rest of those is dropped.
std::vector<Item> weave_cached_feed(const std::vector<VideoItem>& recommendations,
                                    const std::vector<VideoItem>& cached);

// One video from each list in turn (channels and playlists skipped within the turn), an id already
// taken using up the turn, until every list is used up.
std::vector<Item> merge_round_robin(const std::vector<std::vector<Item>>& lists);

// The "Recently uploaded" list from the collected entries: neither live, Short nor upcoming, with a
// time (published_ts, else the parsed published text) no older than 14 days, each id once, newest
// first (stably), at most 120, each with its published text written anew from its time. Empty when
// nothing passes.
std::vector<VideoItem> recent_uploads(const std::vector<Item>& collected, const Clock& clock);

struct HomeFeedSources {
  std::function<bool()> has_web_session;
  std::function<bool()> is_signed_in;
  std::function<Result<ItemPage>()> web_home_feed;
  std::function<Result<ItemPage>(std::string_view token)> web_home_feed_continuation;
  std::function<Result<ItemPage>()> tv_home_feed;
  std::function<Result<ItemPage>()> tv_subscriptions_feed;
  std::function<Result<ItemPage>(std::string_view token)> tv_browse_continuation;
  std::function<bool()> recommendations_ready;
  std::function<std::vector<VideoItem>()> build_recommendations;
  std::function<bool()> has_subscriptions;
  // The followed channels' cached feed, newest first, with the oldest fetch time.
  std::function<CachedFeed()> load_cached_feed;
  // Refreshes every followed channel's cached feed (the store's refresh, at most eight workers) and
  // reads the feed back.
  std::function<FeedVideos()> refresh_channel_feeds;
  // An anonymous browse of a channel id.
  std::function<Result<ItemPage>(std::string_view browse_id)> browse_items;
  std::function<void(std::chrono::milliseconds)> sleep;
  const Clock* clock = &system_clock();
  // What the Home feed's mix remembers (the run's, UiContext::home_state()); required by the Home
  // feed, unused by Explore and "Recently uploaded".
  std::shared_ptr<ShownFeedIds> shown;
  RandomBelow random_below = kelvarin::thread_random_below;
};

// The four first Explore categories' first pages, fetched on four threads; a failure gives an empty
// list. When asked: the first failure in table order, and how many categories failed.
std::vector<std::vector<Item>> fetch_category_shelves(const HomeFeedSources& sources,
                                                      std::optional<Error>* failure = nullptr,
                                                      size_t* failed = nullptr);

// The feed of a category (see the top of this file).
Result<ItemPage> build_home_feed(int64_t category, const HomeFeedSources& sources);

}  // namespace kelvarin::ui::home
