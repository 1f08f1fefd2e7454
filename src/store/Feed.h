#pragma once
// The subscriptions feed: each followed channel's latest videos are kept in the feed cache, and the
// feed is their merge, newest first, each video once. A refresh fetches the selected channels again
// on at most eight worker threads and writes each channel's fresh list into the cache.

#include "core/Result.h"
#include "store/Records.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

class Store;
struct Settings;

// Orders a feed in place: a stable sort by `published_ts`, newest first, a missing one counting as
// 0; then every video whose id appeared earlier in the list is removed. Pure; any thread.
void sort_feed_newest_first(std::vector<VideoItem>& videos);

// Which followed channels a feed covers: absent selects all of them, a list the ones whose id is in
// it (an empty list selects none; channels in it that are not followed are never fetched or shown).
using ProfileFilter = std::optional<std::vector<std::string>>;

// The records the filter selects, in the order given. Pure; any thread.
std::vector<SubscriptionRecord> filter_subscriptions_by_channel_ids(std::vector<SubscriptionRecord> subscriptions,
                                                                    const ProfileFilter& filter);

// A merged feed's videos in feed order: one list, never changed once made, that every holder shares.
// The store hands the same list to every caller that reads the same channels while their cached
// lists stay as they were, so two pages showing the feed hold it once. Copies are cheap: they share.
class FeedVideos {
 public:
  FeedVideos() = default;
  FeedVideos(std::vector<VideoItem> videos)  // NOLINT: implicit by design
      : m_videos(std::make_shared<const std::vector<VideoItem>>(std::move(videos))) {}
  FeedVideos(std::initializer_list<VideoItem> videos) : FeedVideos(std::vector<VideoItem>(videos)) {}
  explicit FeedVideos(std::shared_ptr<const std::vector<VideoItem>> videos) : m_videos(std::move(videos)) {}

  const std::vector<VideoItem>& list() const { return m_videos ? *m_videos : empty_list(); }
  operator const std::vector<VideoItem>&() const { return list(); }  // NOLINT: implicit by design
  size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const VideoItem& operator[](size_t i) const { return list()[i]; }
  std::vector<VideoItem>::const_iterator begin() const { return list().begin(); }
  std::vector<VideoItem>::const_iterator end() const { return list().end(); }
  // Whether both hold the one list (two empty feeds without a list count as the same).
  bool same_list(const FeedVideos& other) const { return m_videos == other.m_videos; }
  const std::shared_ptr<const std::vector<VideoItem>>& shared() const { return m_videos; }

 private:
  static const std::vector<VideoItem>& empty_list();
  std::shared_ptr<const std::vector<VideoItem>> m_videos;
};

struct CachedFeed {
  FeedVideos items;
  // The oldest fetch time among the selected channels with a readable cached list; none when none has.
  std::optional<int64_t> oldest_fetched_at;
};

// Progress of one refresh, shared by the page that shows it and the refresh's workers. The page
// sets `done` to 0 and `total` before it starts; the workers store both after each channel (plain
// stores, so `done` may briefly lag when two workers finish together).
struct FeedRefreshProgress {
  std::atomic<uint64_t> done{0};
  std::atomic<uint64_t> total{0};
};

struct FeedRefreshResult {
  FeedVideos items;
  uint64_t failed = 0;               // channels whose fetch failed; their earlier cached videos are in `items`
  uint64_t channels = 0;             // channels the refresh covered (none for the account's own feed)
  std::optional<std::string> error;  // when some failed: what the first of them failed with
};

// What a refresh of channels came to.
struct ChannelsRefreshed {
  uint64_t failed = 0;               // channels whose fetch or cache write failed
  std::optional<std::string> error;  // when some failed: what the first of them (in list order) failed with
};

// What to fetch per channel, from the settings at the start of a refresh.
struct FeedFlags {
  bool full = true;     // the channel page's Videos tab; otherwise the RSS feed
  bool shorts = false;  // also the Shorts tab; without it Shorts are dropped
  bool live = true;     // also the Live tab
};

// full: `feed_source` is not "rss"; shorts: `feed_include_shorts` and not `hide_shorts`;
// live: `feed_include_live`. Of the given settings.
FeedFlags feed_flags_of(const Settings& settings);

// Fetches one channel's recent videos (the YouTube data client's channel-uploads fetch). Called on
// a refresh worker thread, without any store lock held; may call store operations itself.
using ChannelFetch =
    std::function<Result<std::vector<VideoItem>>(const SubscriptionRecord& channel, bool full, bool shorts, bool live)>;

// Fetches every channel of the work list on min(max(n, 1), max_workers) threads sharing one cursor,
// writes each fetched list into the feed cache (replacing the channel's list, fetched now), and
// stores the progress after each channel. Returns, once every worker has ended, the channels whose
// fetch or cache write failed, or "failed to spawn thread" when no worker could be started. A fetch
// that throws ends its worker; that channel counts neither as done nor as failed. Blocks on the
// network: a worker thread only, never the UI thread.
//
// One refresh of a store's channels runs at a time: a caller that comes while one runs joins it
// for the channels it covers (its progress then follows that refresh, and those channels' outcomes
// count as its own) and refreshes the rest once it has ended, so no channel is fetched twice at
// once, whether the Home page or the Subscriptions page asked.
Result<ChannelsRefreshed> refresh_channels(Store& store, std::vector<SubscriptionRecord> channels,
                                           const std::shared_ptr<FeedRefreshProgress>& progress,
                                           const ChannelFetch& fetch, FeedFlags flags, size_t max_workers = 8);

// The feed as the store holds it now, for the selected followed channels. Each store call takes the
// lock for itself. A caller that asks for the same channels while an earlier caller's feed of them
// is still held, or still being read, and nothing has been written to their cached lists or to the
// followed channels since that read began, is handed that same feed instead of a second one. Any
// thread.
Result<CachedFeed> load_cached_feed(Store& store, const ProfileFilter& filter);
// The same over the followed channels the caller has just listed (list_subscriptions), which it
// shows too: the list is read once.
CachedFeed load_cached_feed(Store& store, std::vector<SubscriptionRecord> subscriptions, const ProfileFilter& filter);

// Refreshes the selected followed channels (refresh_channels, joining a refresh that runs), then
// reads the merged feed back from the cache. Fails when the list of channels cannot be read or no
// worker can be started. Blocks on the network: a worker thread only.
Result<FeedRefreshResult> refresh_subscription_feed(Store& store, const ProfileFilter& filter,
                                                    const std::shared_ptr<FeedRefreshProgress>& progress,
                                                    const ChannelFetch& fetch, FeedFlags flags);

}  // namespace kelvarin
