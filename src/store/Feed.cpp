// The subscriptions feed from the feed cache, and its refresh.
#include "store/Feed.h"

#include "model/ItemsJson.h"
#include "store/Reorder.h"
#include "store/Store.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kelvarin {

namespace {

// A channel's uploads page holds this many videos, which is what a cached list usually has.
constexpr size_t kVideosPerChannelPage = 30;

// The places of `count` videos newest first (a missing time counting as 0, equal times in their
// given order), each id only at the first of its places in that order. The videos, read through
// `video_at` in their given order, stay where they are; only small keys move.
template <typename VideoAt>
std::vector<uint32_t> newest_first_places(size_t count, const VideoAt& video_at) {
  struct Key {
    int64_t published;
    uint32_t place;
  };
  std::vector<int64_t> published(count);
  std::vector<char> keep(count, 0);
  {
    // Each id's place that sorts first: its newest copy, of equal times the earliest. An open
    // table of places, each slot with its id's hash, found in one pass over the videos.
    struct Slot {
      uint32_t place = UINT32_MAX;
      uint32_t hash = 0;
    };
    const size_t mask = std::bit_ceil(count * 2 + 2) - 1;
    std::vector<Slot> slots(mask + 1);
    for (size_t i = 0; i < count; ++i) {
      const VideoItem& v = video_at(i);
      published[i] = v.published_ts.value_or(0);
      const size_t hash = std::hash<std::string_view>{}(v.id);
      for (size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = slots[at];
        if (slot.place == UINT32_MAX) {
          slot = {static_cast<uint32_t>(i), static_cast<uint32_t>(hash)};
          keep[i] = 1;
          break;
        }
        if (slot.hash != static_cast<uint32_t>(hash) || video_at(slot.place).id != v.id) continue;
        if (published[i] > published[slot.place]) {
          keep[slot.place] = 0;
          keep[i] = 1;
          slot.place = static_cast<uint32_t>(i);
        }
        break;
      }
    }
  }
  std::vector<Key> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (keep[i]) keys.push_back({published[i], static_cast<uint32_t>(i)});
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.published != b.published ? a.published > b.published : a.place < b.place;
  });
  std::vector<uint32_t> places(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) places[i] = keys[i].place;
  return places;
}

}  // namespace

void sort_feed_newest_first(std::vector<VideoItem>& videos) {
  reorder_in_place(videos, newest_first_places(videos.size(), [&](size_t i) -> const VideoItem& { return videos[i]; }));
}

std::vector<SubscriptionRecord> filter_subscriptions_by_channel_ids(std::vector<SubscriptionRecord> subscriptions,
                                                                    const ProfileFilter& filter) {
  if (!filter) return subscriptions;
  std::unordered_set<std::string_view> wanted(filter->begin(), filter->end());
  std::erase_if(subscriptions, [&](const SubscriptionRecord& s) { return !wanted.count(s.channel_id); });
  return subscriptions;
}

// ---------------------------------------------------------------------------------------------
// Feed cache

namespace {

Status put_json(sqlite::Connection& db, const Clock& clock, std::string_view channel_id, std::string_view json) {
  const int64_t now = clock.unix_seconds();
  // A cached feed can be fetched again, so its commit does not wait for the disk: the write-ahead
  // log stays consistent, and the next ordinary commit makes this one durable too. (Inside a
  // batch's transaction the switch is refused and the write is simply part of that commit.)
  const bool relaxed = db.exec("PRAGMA synchronous=NORMAL").ok();
  Status written = db.run(
                         "INSERT INTO feed_cache VALUES (?1, ?2, ?3) ON CONFLICT(channel_id) DO UPDATE SET "
                         "json=excluded.json, fetched_at=excluded.fetched_at",
                         channel_id, json, now)
                       .context("cache feed");
  if (relaxed) (void)db.exec("PRAGMA synchronous=FULL");  // a connection left relaxed only risks feed rows
  return written;
}

}  // namespace

Status StoreBatch::put_feed_cache(std::string_view channel_id, const std::vector<VideoItem>& videos) {
  return put_json(m_db, m_clock, channel_id, write_video_items_json(videos));
}

std::optional<FeedCacheEntry> Store::get_feed_cache(std::string_view channel_id) {
  struct Row {
    std::string json;
    int64_t fetched_at = 0;
  };
  std::optional<Row> row = locked([&](StoreBatch& b) -> std::optional<Row> {
    auto st = b.connection().prepare("SELECT json, fetched_at FROM feed_cache WHERE channel_id=?1");
    if (!st || !st->bind(1, channel_id)) return std::nullopt;
    auto r = st->step();
    Row out;
    if (!r || !*r || !st->read_row(out.json, out.fetched_at)) return std::nullopt;
    return out;
  });
  // Parsed after the lock is released, so feed workers' writes are not held up by it.
  if (!row) return std::nullopt;
  auto videos = parse_video_items_json(row->json);
  if (!videos) return std::nullopt;
  return FeedCacheEntry{std::move(videos).value(), row->fetched_at};
}

std::optional<int64_t> StoreBatch::append_feed_cache(std::string_view channel_id, std::vector<VideoItem>& videos) {
  auto st = m_db.prepare("SELECT json, fetched_at FROM feed_cache WHERE channel_id=?1");
  if (!st || !st->bind(1, channel_id)) return std::nullopt;
  auto row = st->step();
  if (!row || !*row) return std::nullopt;
  std::string_view json;
  int64_t fetched_at = 0;
  if (!st->read_row(json, fetched_at) || !append_video_items_json(json, videos)) return std::nullopt;
  return fetched_at;
}

std::vector<std::optional<int64_t>> Store::append_feed_caches(const std::vector<SubscriptionRecord>& channels,
                                                              std::vector<VideoItem>& videos) {
  std::vector<std::optional<int64_t>> fetched;
  fetched.reserve(channels.size());
  for (const auto& c : channels)
    fetched.push_back(locked([&](StoreBatch& b) { return b.append_feed_cache(c.channel_id, videos); }));
  return fetched;
}

Status Store::put_feed_cache(std::string_view channel_id, const std::vector<VideoItem>& videos) {
  const std::string json = write_video_items_json(videos);
  return locked([&](StoreBatch& b) { return put_json(b.connection(), b.clock(), channel_id, json); });
}

// ---------------------------------------------------------------------------------------------
// The merged feed

const std::vector<VideoItem>& FeedVideos::empty_list() {
  static const std::vector<VideoItem> none;
  return none;
}

namespace {

// The merged feed of these channels as the store holds them now.
CachedFeed read_merged_feed(Store& store, const std::vector<SubscriptionRecord>& channels) {
  CachedFeed feed;
  // Every channel's list is read into one list of videos, which is then put in order in place: each
  // video is made once where it was read and moved about once.
  std::vector<VideoItem> videos;
  videos.reserve(channels.size() * kVideosPerChannelPage);
  for (const auto& fetched_at : store.append_feed_caches(channels, videos))
    if (fetched_at && (!feed.oldest_fetched_at || *feed.oldest_fetched_at > *fetched_at))
      feed.oldest_fetched_at = fetched_at;
  reorder_in_place(videos, newest_first_places(videos.size(), [&](size_t i) -> const VideoItem& { return videos[i]; }));
  feed.items = std::move(videos);
  return feed;
}

// A merged feed read, or being read, for a list of channels under a store's feed generation. It
// holds its videos only weakly: the feed lives as long as its callers keep it.
struct SharedRead {
  const Store* store = nullptr;
  uint64_t generation = 0;
  std::vector<std::string> channel_ids;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;                                   // guarded by `mutex`
  std::weak_ptr<const std::vector<VideoItem>> videos;  // the feed's list, while someone holds it
  std::optional<int64_t> oldest_fetched_at;
};

struct SharedReads {
  std::mutex mutex;
  std::vector<std::shared_ptr<SharedRead>> reads;
};

SharedReads& shared_reads() {
  static SharedReads* reads = new SharedReads;  // never destroyed: reads may end while the process does
  return *reads;
}

}  // namespace

Result<CachedFeed> load_cached_feed(Store& store, const ProfileFilter& filter) {
  KEL_TRY(auto subscriptions, store.list_subscriptions());
  return load_cached_feed(store, std::move(subscriptions), filter);
}

CachedFeed load_cached_feed(Store& store, std::vector<SubscriptionRecord> subscriptions, const ProfileFilter& filter) {
  if (filter && filter->empty()) return CachedFeed{};
  // Taken before anything is read: a write after this renews it, so a feed kept under it never
  // misses a write made before it.
  const uint64_t generation = store.feed_generation();
  const auto channels = filter_subscriptions_by_channel_ids(std::move(subscriptions), filter);
  std::vector<std::string> ids;
  ids.reserve(channels.size());
  for (const auto& c : channels) ids.push_back(c.channel_id);

  SharedReads& reads = shared_reads();
  std::shared_ptr<SharedRead> earlier;
  auto own = std::make_shared<SharedRead>();
  {
    std::lock_guard lock(reads.mutex);
    std::erase_if(reads.reads, [](const std::shared_ptr<SharedRead>& r) {
      std::lock_guard read_lock(r->mutex);
      return r->done && r->videos.expired();
    });
    for (const auto& r : reads.reads) {
      if (r->store == &store && r->generation == generation && r->channel_ids == ids) {
        earlier = r;
        break;
      }
    }
    if (!earlier) {
      own->store = &store;
      own->generation = generation;
      own->channel_ids = std::move(ids);
      reads.reads.push_back(own);
    }
  }
  if (earlier) {
    std::unique_lock lock(earlier->mutex);
    earlier->ended.wait(lock, [&] { return earlier->done; });
    // Its callers may have let it go meanwhile; then it is read again.
    if (auto videos = earlier->videos.lock())
      return CachedFeed{FeedVideos(std::move(videos)), earlier->oldest_fetched_at};
    lock.unlock();
    return read_merged_feed(store, channels);
  }
  CachedFeed feed;
  try {
    feed = read_merged_feed(store, channels);
  } catch (...) {
    std::lock_guard lock(own->mutex);
    own->done = true;
    own->ended.notify_all();
    throw;
  }
  std::lock_guard lock(own->mutex);
  own->videos = feed.items.shared();
  own->oldest_fetched_at = feed.oldest_fetched_at;
  own->done = true;
  own->ended.notify_all();
  return feed;
}

// ---------------------------------------------------------------------------------------------
// Refresh

namespace {

// One refresh of a list of channels, shared by its workers and by the callers that joined it.
struct WorkList {
  std::vector<SubscriptionRecord> channels;
  std::atomic<uint64_t> cursor{0};
  std::atomic<uint64_t> done{0};
  std::atomic<uint64_t> failed{0};
  // Per channel, written by the worker that took it: the error it failed with (empty: not failed).
  std::vector<std::string> errors;
  // The progress records that follow this refresh: its caller's and those of the callers that
  // joined it.
  std::mutex progress_mutex;
  std::vector<std::shared_ptr<FeedRefreshProgress>> progress;

  void publish(uint64_t finished) {
    std::lock_guard lock(progress_mutex);
    for (const auto& p : progress) {
      p->done.store(finished);
      p->total.store(channels.size());
    }
  }
};

void refresh_worker(Store& store, WorkList& work, const ChannelFetch& fetch, FeedFlags flags) {
  const uint64_t total = work.channels.size();
  for (;;) {
    const uint64_t index = work.cursor.fetch_add(1);
    if (index >= total) return;
    const SubscriptionRecord& channel = work.channels[index];
    Result<std::vector<VideoItem>> videos = Error("not fetched");
    try {
      videos = fetch(channel, flags.full, flags.shorts, flags.live);
    } catch (...) {
      return;  // this worker is finished; the others take the remaining channels
    }
    Status written = videos ? store.put_feed_cache(channel.channel_id, *videos) : Status(videos.error());
    if (!written) {
      work.failed.fetch_add(1);
      std::string text = written.error().to_string();
      work.errors[index] = text.empty() ? std::string("failed") : std::move(text);
    }
    work.publish(work.done.fetch_add(1) + 1);
  }
}

// Runs the work list on its workers and waits for them.
Result<ChannelsRefreshed> run_work_list(Store& store, const std::shared_ptr<WorkList>& work, const ChannelFetch& fetch,
                                        FeedFlags flags, size_t max_workers) {
  const size_t wanted = std::min(std::max<size_t>(work->channels.size(), 1), std::max<size_t>(max_workers, 1));
  std::vector<std::thread> workers;
  workers.reserve(wanted);
  bool spawn_failed = false;
  for (size_t i = 0; i < wanted; ++i) {
    try {
      workers.emplace_back([&store, work, &fetch, flags] { refresh_worker(store, *work, fetch, flags); });
    } catch (const std::system_error&) {
      spawn_failed = true;
      break;
    }
  }
  for (auto& w : workers) w.join();
  if (workers.empty() && spawn_failed) return Error("failed to spawn thread");
  ChannelsRefreshed out{work->failed.load(), std::nullopt};
  for (const std::string& e : work->errors) {
    if (!e.empty()) {
      out.error = e;
      break;
    }
  }
  return out;
}

// The refresh that runs on a store, which later callers join.
struct RunningRefresh {
  std::shared_ptr<WorkList> work;
  std::unordered_map<std::string_view, size_t> index;  // channel id -> place in the work list
  bool ended = false;                                  // guarded by the registry's mutex
};

struct Registry {
  std::mutex mutex;
  std::condition_variable ended;
  std::unordered_map<const Store*, std::shared_ptr<RunningRefresh>> running;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: refreshes may end while the process does
  return *r;
}

}  // namespace

Result<ChannelsRefreshed> refresh_channels(Store& store, std::vector<SubscriptionRecord> channels,
                                           const std::shared_ptr<FeedRefreshProgress>& progress,
                                           const ChannelFetch& fetch, FeedFlags flags, size_t max_workers) {
  Registry& reg = registry();
  ChannelsRefreshed joined;
  std::unique_lock lock(reg.mutex);
  for (;;) {
    auto it = reg.running.find(&store);
    if (it == reg.running.end() || channels.empty()) break;
    // Join the running refresh for the channels it covers; the rest wait for it to end.
    std::shared_ptr<RunningRefresh> running = it->second;
    std::vector<size_t> covered;
    std::vector<SubscriptionRecord> rest;
    for (auto& c : channels) {
      if (auto at = running->index.find(c.channel_id); at != running->index.end()) {
        covered.push_back(at->second);
      } else {
        rest.push_back(std::move(c));
      }
    }
    if (!covered.empty() && progress) {
      std::lock_guard progress_lock(running->work->progress_mutex);
      running->work->progress.push_back(progress);
      progress->done.store(running->work->done.load());
      progress->total.store(running->work->channels.size());
    }
    reg.ended.wait(lock, [&] { return running->ended; });
    // The workers have ended (and the mutex orders their writes before this read).
    std::sort(covered.begin(), covered.end());
    for (size_t at : covered) {
      const std::string& e = running->work->errors[at];
      if (e.empty()) continue;
      ++joined.failed;
      if (!joined.error) joined.error = e;
    }
    channels = std::move(rest);
    if (channels.empty()) return joined;
  }

  auto own = std::make_shared<RunningRefresh>();
  own->work = std::make_shared<WorkList>();
  own->work->channels = std::move(channels);
  own->work->errors.resize(own->work->channels.size());
  if (progress) own->work->progress.push_back(progress);
  for (size_t i = 0; i < own->work->channels.size(); ++i) own->index.emplace(own->work->channels[i].channel_id, i);
  reg.running[&store] = own;
  lock.unlock();

  Result<ChannelsRefreshed> result = run_work_list(store, own->work, fetch, flags, max_workers);

  lock.lock();
  own->ended = true;
  reg.running.erase(&store);
  lock.unlock();
  reg.ended.notify_all();
  if (!result) return result;
  result->failed += joined.failed;
  if (joined.error) result->error = joined.error;
  return result;
}

Result<FeedRefreshResult> refresh_subscription_feed(Store& store, const ProfileFilter& filter,
                                                    const std::shared_ptr<FeedRefreshProgress>& progress,
                                                    const ChannelFetch& fetch, FeedFlags flags) {
  KEL_TRY(auto subscriptions, store.list_subscriptions());
  std::vector<SubscriptionRecord> channels = filter_subscriptions_by_channel_ids(std::move(subscriptions), filter);
  const uint64_t count = channels.size();
  KEL_TRY(ChannelsRefreshed refreshed, refresh_channels(store, std::move(channels), progress, fetch, flags));
  KEL_TRY(auto feed, load_cached_feed(store, filter));
  return FeedRefreshResult{std::move(feed.items), refreshed.failed, count, std::move(refreshed.error)};
}

}  // namespace kelvarin
