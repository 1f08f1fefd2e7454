/*
 * Checks how cached channel lists are merged into one feed and how a refresh fills those lists.
 * The sorting and filtering tests work on plain vectors; the others open a database through the
 * fixture and write lists with the store's own calls or, for hand-made JSON, over a second raw
 * connection. Refresh tests pass in a fetch function in place of the network and read what it
 * recorded once the refresh has returned. For the large feeds the expected list is computed here
 * with a stable sort and a set of seen ids, then compared with what the store gives.
 */
#include "store/Feed.h"

#include "StoreTestSupport.h"
#include "model/ItemsJson.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kelvarin::test {
namespace {

TEST(SortFeed, NewestFirstStableAndEachVideoOnce) {
  std::vector<VideoItem> feed = {video("old", "", "", 100), video("undated1"),
                                 video("new", "", "", 300), video("dup", "first copy", "", 200),
                                 video("undated2"),         video("dup", "second copy", "", 250),
                                 video("tie", "", "", 200)};
  sort_feed_newest_first(feed);
  // By time: new 300, dup 250, tie 200, old 100. The dup at 200 goes because its copy at 250 sorts
  // before it. Videos without a time come last, in the order they were given.
  EXPECT_EQ(ids_of(feed), (std::vector<std::string>{"new", "dup", "tie", "old", "undated1", "undated2"}));
  EXPECT_EQ(feed[1].title, "second copy") << "the copy that sorts first stays";
}

TEST(SortFeed, ManyCopiesAndTiesAgreeWithAStableSortKeepingFirstCopies) {
  // Ids repeat often and times are few, so copies meet in the id table and ties decide.
  std::vector<VideoItem> feed;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same list on every
  // run.
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 5000; ++i) {
    const uint32_t r = next();
    std::optional<int64_t> at;
    // About one video in seven has no time. The others get 0 to 39, so a video dated 0 ties with
    // an undated one, and their input order must decide.
    if (r % 7) at = int64_t(r >> 8) % 40;
    // 5,000 videos share 1,500 ids, so at least 3,500 are copies. The title holds the index, which
    // lets the comparison tell which copy was kept.
    feed.push_back(video(fmt::format("v{}", (r >> 12) % 1500), fmt::format("copy {}", i), "", at));
  }
  // Copied before the call under test, since that call sorts its argument in place.
  std::vector<VideoItem> expected = feed;
  std::stable_sort(expected.begin(), expected.end(), [](const VideoItem& a, const VideoItem& b) {
    return a.published_ts.value_or(0) > b.published_ts.value_or(0);
  });
  std::set<std::string> seen;
  // Runs after the sort: insert reports false for an id seen before, so the copy that stays is the
  // first in sorted order, not in input order.
  std::erase_if(expected, [&](const VideoItem& v) { return !seen.insert(v.id).second; });
  sort_feed_newest_first(feed);
  EXPECT_EQ(feed, expected);
}

TEST(FilterSubscriptions, KeepsTheSelectedInOrder) {
  std::vector<SubscriptionRecord> subs = {{"a", "A", {}}, {"b", "B", {}}, {"c", "C", {}}};
  // No filter and an empty filter differ: nullopt keeps all three channels, an empty list keeps
  // none.
  EXPECT_EQ(filter_subscriptions_by_channel_ids(subs, std::nullopt).size(), 3u);
  EXPECT_TRUE(filter_subscriptions_by_channel_ids(subs, std::vector<std::string>{}).empty());
  // The result follows the order of subs, not that of the selection. The repeated c gives one
  // entry and the unknown zzz gives none.
  auto kept = filter_subscriptions_by_channel_ids(subs, std::vector<std::string>{"c", "a", "c", "zzz", "A"});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].channel_id, "a");
  EXPECT_EQ(kept[1].channel_id, "c");
}

class FeedTest : public StoreTest {
 protected:
  void follow(const std::string& id, const std::string& name) {
    EXPECT_TRUE(db->upsert_subscription(id, name, std::nullopt));
  }
  // Sets the clock first because the stored row takes its fetched_at from it. The clock stays at
  // that time after the call.
  void cache(const std::string& channel, std::vector<VideoItem> videos, int64_t at) {
    clock.set_unix_seconds(at);
    EXPECT_TRUE(db->put_feed_cache(channel, videos));
  }
};

TEST_F(FeedTest, CacheKeepsAListAndRefusesTextThatDoesNotRead) {
  open();
  cache("UC1", {}, 1234);
  // An empty list is stored as a row of its own, so a channel fetched with no videos differs from
  // one never fetched: the first reads as an empty list with a time, the second as nullopt.
  EXPECT_EQ(one("SELECT json, fetched_at FROM feed_cache"), "[]|1234");
  auto empty = db->get_feed_cache("UC1");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->videos.empty());
  EXPECT_EQ(empty->fetched_at, 1234);

  cache("UC2", {video("a", "", "", 5), video("b")}, 99);
  auto two = db->get_feed_cache("UC2");
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->videos, (std::vector<VideoItem>{video("a", "", "", 5), video("b")}));

  const std::string good = write_video_item_json(video("v"));
  const std::string missing_title =
      R"({"id":"v","channel_name":"","thumbnail":"t","is_live":false,"is_short":false,"is_upcoming":false})";
  // Each text holds something that looks like a video, yet the whole row must read as nullopt
  // rather than as a shortened list.
  const std::pair<const char*, std::string> unreadable[] = {
      {"an object", good},
      {"text after the array", "[" + good + "] x"},
      {"a video without a title", "[" + missing_title + "]"},
  };
  for (const auto& [name, json] : unreadable) {
    SCOPED_TRACE(name);
    auto c = raw();
    // Written over a raw connection because put_feed_cache takes videos, not text. Each round
    // replaces the row of the round before, so the last text stays under 'bad' for the checks
    // further down.
    auto st = c.prepare("INSERT OR REPLACE INTO feed_cache VALUES ('bad', ?1, 1)");
    ASSERT_TRUE(st.ok() && st->bind(1, json).ok() && st->run().ok());
    EXPECT_FALSE(db->get_feed_cache("bad").has_value());
  }
  EXPECT_FALSE(db->get_feed_cache("never").has_value());

  // Several channels at once: each as it reads alone, in the order asked, a channel asked twice twice.
  std::vector<SubscriptionRecord> channels;
  for (const char* id : {"UC2", "never", "bad", "UC1", "UC2"}) channels.push_back(SubscriptionRecord{id, "", {}});

  // The same channels added to one list after what it holds, with a list that stops reading after
  // its first video and one that only the general reader reads: each adds what it reads alone.
  {
    auto c = raw();
    // The video in this text can be read before the trailing x is met, so an append that kept what
    // it had so far would leave one video too many.
    auto st = c.prepare("INSERT OR REPLACE INTO feed_cache VALUES (?1, ?2, 7)");
    ASSERT_TRUE(st.ok() && st->bind(1, "tail").ok() && st->bind(2, "[" + good + "] x").ok() && st->run().ok());
    auto spaced = c.prepare("INSERT OR REPLACE INTO feed_cache VALUES (?1, ?2, 8)");
    // Both videos have the id v, and both are expected in the list: appending does not drop
    // repeated ids.
    ASSERT_TRUE(spaced.ok() && spaced->bind(1, "spaced").ok() &&
                spaced->bind(2, " [ " + good + " ,\n" + good + "]").ok() && spaced->run().ok());
  }
  for (const char* id : {"tail", "spaced"}) channels.push_back(SubscriptionRecord{id, "", {}});
  // A video already in the list shows that appending neither clears nor reorders what was there.
  std::vector<VideoItem> added = {video("held")};
  std::vector<VideoItem> expected = added;
  // One entry comes back for each channel asked, at the same index: its fetch time, or nullopt
  // where nothing could be read.
  const auto fetched = db->append_feed_caches(channels, added);
  ASSERT_EQ(fetched.size(), channels.size());
  for (size_t i = 0; i < channels.size(); ++i) {
    SCOPED_TRACE(channels[i].channel_id);
    auto alone = db->get_feed_cache(channels[i].channel_id);
    ASSERT_EQ(fetched[i].has_value(), alone.has_value());
    if (!alone) continue;
    EXPECT_EQ(*fetched[i], alone->fetched_at);
    expected.insert(expected.end(), alone->videos.begin(), alone->videos.end());
  }
  // Indexes follow the channel list: 0 is UC2, 3 is UC1, 5 is tail and 6 is spaced. UC1 adds no
  // video but still has a fetch time.
  EXPECT_TRUE(fetched[0].has_value() && fetched[3].has_value());
  EXPECT_FALSE(fetched[5].has_value());
  ASSERT_TRUE(fetched[6].has_value());
  EXPECT_EQ(*fetched[6], 8);
  // Seven videos in all: held, then a and b for each of the two UC2 entries, then v twice from
  // spaced.
  EXPECT_EQ(added, expected);
}

TEST_F(FeedTest, CachedFeedMergesTheSelectedChannels) {
  open();
  follow("UCa", "Alpha");
  follow("UCb", "Bravo");
  follow("UCc", "Charlie");
  // Bravo's list is written before Alpha's, so a merge in the order of writing would differ from
  // one in name order. Both hold shared at time 40, which leaves the choice of copy to the channel
  // order.
  cache("UCb", {video("b1", "", "", 50), video("shared", "from Bravo", "", 40), video("b-undated")}, 900);
  cache("UCa", {video("a1", "", "", 60), video("shared", "from Alpha", "", 40), video("a-undated")}, 1000);
  // With the newest video and the oldest fetch time of all, this list would change both the first
  // item and oldest_fetched_at if a channel nobody follows were read.
  cache("UCunfollowed", {video("u1", "", "", 999)}, 100);

  auto all = load_cached_feed(*db, std::nullopt);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(ids_of(all->items), (std::vector<std::string>{"a1", "b1", "shared", "a-undated", "b-undated"}));
  EXPECT_EQ(all->items[2].title, "from Alpha");  // channels merge in name order
  EXPECT_EQ(all->oldest_fetched_at, 900);

  // The filter narrows the followed channels and adds none: UCunfollowed has a cached list, but
  // its u1 stays out.
  auto one_profile = load_cached_feed(*db, std::vector<std::string>{"UCb", "UCunfollowed"});
  ASSERT_TRUE(one_profile.ok());
  EXPECT_EQ(ids_of(one_profile->items), (std::vector<std::string>{"b1", "shared", "b-undated"}));

  auto none = load_cached_feed(*db, std::vector<std::string>{});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->items.empty());
  EXPECT_FALSE(none->oldest_fetched_at.has_value());

  // Charlie is followed but has no cached list. That is a success with no items and no time, the
  // same as for an empty selection.
  auto uncached = load_cached_feed(*db, std::vector<std::string>{"UCc"});
  ASSERT_TRUE(uncached.ok());
  EXPECT_TRUE(uncached->items.empty());
  EXPECT_FALSE(uncached->oldest_fetched_at.has_value());
}

// Thousands of channels whose lists repeat ids across channels, share times, lack times, hold ids
// and titles with escapes: the merged feed is exactly the lists appended in the channels' order,
// stably sorted newest first, each id's first copy kept. Also when one list is in a form only the
// general reader reads.
TEST_F(FeedTest, TheMergeOfThousandsOfChannelsIsTheStableNewestFirstOrderEachIdOnce) {
  constexpr int kChannels = 2'500;
  struct Case {
    const char* label;
    bool one_list_spaced;  // one channel's row written with white space between its videos
  };
  for (const Case& c : {Case{"stored lists", false}, Case{"one list only the general reader reads", true}}) {
    SCOPED_TRACE(c.label);
    open();
    // Seeded again for each case, so both cases work on the same videos and differ only in how one
    // row is written.
    uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    std::vector<std::vector<VideoItem>> lists(kChannels);
    ASSERT_TRUE(db->batch([&](StoreBatch& b) -> Status {
      for (int ch = 0; ch < kChannels; ++ch) {
        // The padded number makes the order by name equal to the order by index, so the expected
        // feed can join the lists by index.
        const std::string id = fmt::format("UC{:04}", ch);
        KEL_TRY_STATUS(b.upsert_subscription(id, "name " + id, std::nullopt));
        for (int k = 0; k < 12; ++k) {
          const uint32_t r = next();
          std::optional<int64_t> at;
          // Videos whose r divides by 9 have no time. The rest share 500 times, so ties across
          // channels are frequent.
          if (r % 9) at = int64_t(r >> 8) % 500;
          // Ids repeat within and across channels; some carry a quotation mark.
          std::string vid =
              (r >> 20) % 17 == 0 ? fmt::format("q\"{}", (r >> 12) % 900) : fmt::format("v{}", (r >> 12) % 20'000);
          // 2,500 lists of 12 make 30,000 videos, while at most 20,900 ids can occur, so at least
          // 9,100 videos are repeats. The title names the channel and the place in its list, which
          // identifies the kept copy.
          lists[ch].push_back(video(vid, fmt::format("\"{}\" of channel {}", k, ch), id, at));
        }
        KEL_TRY_STATUS(b.put_feed_cache(id, lists[ch]));
      }
      return ok_status();
    }));
    if (c.one_list_spaced) {
      std::string spaced = " [ ";
      // The same videos in the same order with white space and line breaks between them, so the
      // expected feed stays as it is.
      for (size_t k = 0; k < lists[7].size(); ++k) spaced += (k ? " ,\n" : "") + write_video_item_json(lists[7][k]);
      auto conn = raw();
      auto st = conn.prepare("UPDATE feed_cache SET json=?1 WHERE channel_id='UC0007'");
      ASSERT_TRUE(st.ok() && st->bind(1, spaced + "]").ok() && st->run().ok());
    }
    std::vector<VideoItem> expected;
    for (const auto& list : lists) expected.insert(expected.end(), list.begin(), list.end());
    std::stable_sort(expected.begin(), expected.end(), [](const VideoItem& a, const VideoItem& b) {
      return a.published_ts.value_or(0) > b.published_ts.value_or(0);
    });
    std::set<std::string> seen;
    std::erase_if(expected, [&](const VideoItem& v) { return !seen.insert(v.id).second; });
    auto feed = load_cached_feed(*db, std::nullopt);
    ASSERT_TRUE(feed.ok());
    ASSERT_EQ(feed->items.size(), expected.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print two lists of thousands of videos.
    EXPECT_TRUE(feed->items.list() == expected);
    // The store is closed before its files are deleted; the next case then opens a new database in
    // the emptied folder.
    close();
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
  }
}

// A feed still held is handed to the next caller that reads the same channels while their cached
// lists and the followed channels stay as they were; any write to them, or other channels, reads
// anew, and the new read holds what was written.
TEST_F(FeedTest, ReadsOfTheSameChannelsShareOneFeedUntilTheCacheChanges) {
  open();
  constexpr int kChannels = 2'000;
  ASSERT_TRUE(db->batch([&](StoreBatch& b) -> Status {
    for (int i = 0; i < kChannels; ++i) {
      const std::string id = fmt::format("UC{:04}", i);
      KEL_TRY_STATUS(b.upsert_subscription(id, "name " + id, std::nullopt));
      // Times run from 0 to 3,999 without a tie, so the videos written later at 9,999 and 10,000
      // must come first.
      KEL_TRY_STATUS(b.put_feed_cache(id, {video(id + "-a", "", "", 2 * i), video(id + "-b", "", "", 2 * i + 1)}));
    }
    return ok_status();
  }));
  struct Case {
    const char* label;
    std::function<void()> between;  // done while the first feed is held
    ProfileFilter second_filter;
    bool shared;
    const char* new_id;  // a video the second feed holds and the first does not
  };
  // The cases run in order on one database and their writes add up: fresh at 9,999 is still there
  // when followed at 10,000 takes the first place. The new name for UC0007 still sorts between its
  // neighbours, so the merge order does not change.
  const Case cases[] = {
      {"nothing written", [] {}, std::nullopt, true, nullptr},
      {"a followed channel renamed in its place", [&] { follow("UC0007", "name UC0007 (new)"); }, std::nullopt, true,
       nullptr},
      {"a history entry", [&] { EXPECT_TRUE(db->record_history(video("watched"))); }, std::nullopt, true, nullptr},
      {"other channels", [] {}, std::vector<std::string>{"UC0001", "UC0002"}, false, nullptr},
      {"a channel's list written", [&] { cache("UC0003", {video("fresh", "", "", 9'999)}, 5); }, std::nullopt, false,
       "fresh"},
      {"a channel followed",
       [&] {
         cache("UCnew", {video("followed", "", "", 10'000)}, 5);
         follow("UCnew", "New");
       },
       std::nullopt, false, "followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto first = load_cached_feed(*db, std::nullopt);
    ASSERT_TRUE(first.ok());
    c.between();
    auto second = load_cached_feed(*db, c.second_filter);
    ASSERT_TRUE(second.ok());
    // Asks whether both results hold the very same list; equal contents in two lists would not be
    // enough.
    EXPECT_EQ(second->items.same_list(first->items), c.shared);
    if (c.shared) {
      EXPECT_EQ(&second->items.list(), &first->items.list()) << "one list, not a copy";
      EXPECT_EQ(second->oldest_fetched_at, first->oldest_fetched_at);
    }
    if (c.new_id) {
      EXPECT_EQ(second->items[0].id, c.new_id);
      // The first feed is looked at again after the write: a caller that holds it keeps the list
      // it was given.
      EXPECT_NE(first->items[0].id, c.new_id);
    }
  }
  // Unfollowed: its videos leave the feed.
  auto before = load_cached_feed(*db, std::nullopt);
  ASSERT_TRUE(db->unsubscribe_channel("UCnew"));
  auto after = load_cached_feed(*db, std::nullopt);
  EXPECT_FALSE(after->items.same_list(before->items));
  // UCnew had a single cached video, so the feed is shorter by exactly one.
  EXPECT_EQ(after->items.size() + 1, before->items.size());
}

// Two pages reading the same channels at once (thousands of them) get one feed, read once; the
// first to ask reads it while the others wait for it.
TEST_F(FeedTest, ReadsAtOnceOfTheSameChannelsShareOneRead) {
  open();
  constexpr int kChannels = 3'000;
  ASSERT_TRUE(db->batch([&](StoreBatch& b) -> Status {
    for (int i = 0; i < kChannels; ++i) {
      const std::string id = fmt::format("UC{:04}", i);
      KEL_TRY_STATUS(b.upsert_subscription(id, "name " + id, std::nullopt));
      KEL_TRY_STATUS(b.put_feed_cache(id, {video(id + "-a", "", "", i)}));
    }
    return ok_status();
  }));
  constexpr int kReaders = 6;
  // Each result starts as an error, so a reader that stored nothing would fail the check below.
  // Every thread writes only its own element, which needs no lock.
  std::vector<Result<CachedFeed>> feeds(kReaders, Error("not read"));
  std::vector<std::thread> readers;
  // The index is captured by value because the loop changes i while the threads run.
  for (int i = 0; i < kReaders; ++i) readers.emplace_back([&, i] { feeds[i] = load_cached_feed(*db, std::nullopt); });
  for (auto& r : readers) r.join();
  for (int i = 0; i < kReaders; ++i) {
    ASSERT_TRUE(feeds[i].ok());
    EXPECT_TRUE(feeds[i]->items.same_list(feeds[0]->items)) << "reader " << i;
  }
  ASSERT_EQ(feeds[0]->items.size(), static_cast<size_t>(kChannels));
  EXPECT_EQ(feeds[0]->items[0].id, "UC2999-a");
}

// A fake channel fetch: records who asked and how many ran at once, and can hold the first
// `gate` callers until that many are inside together.
class FakeFetch {
 public:
  // With the default gate of 0 no caller is held.
  explicit FakeFetch(size_t gate = 0) : m_gate(gate) {}

  // The returned function keeps a pointer to this object, which must therefore outlive the refresh
  // that calls it.
  ChannelFetch fn() {
    return [this](const SubscriptionRecord& c, bool full, bool shorts, bool live) -> Result<std::vector<VideoItem>> {
      {
        // One lock covers all the records. Waiting on the condition variable releases it, so other
        // workers can come in while the first ones are held.
        std::unique_lock lock(m_mutex);
        ++m_inside;
        m_peak = std::max(m_peak, m_inside);
        m_threads.insert(std::this_thread::get_id());
        m_flags = {full, shorts, live};
        m_asked.push_back(c.channel_id);
        // m_arrived only grows, up to the gate. With a gate of 8, seven callers wait, the eighth
        // raises it to 8 and wakes them, and later callers pass straight through.
        if (m_arrived < m_gate) {
          ++m_arrived;
          m_cv.notify_all();
          // A safety bound only: with fewer workers than the gate the test fails on the peak.
          m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_arrived >= m_gate; });
        }
        // Callers held at the gate still count as inside, which is how the peak reaches the number
        // of workers without relying on timing.
        --m_inside;
      }
      if (c.channel_id.rfind("fail", 0) == 0) return Error("HTTP 500");
      // The new video's time is 1000 plus the length of the channel's name, so tests can work out
      // its place. The video named everywhere is in each list and must appear once in the merged
      // feed.
      return std::vector<VideoItem>{
          video(c.channel_id + "-new", "", c.name, 1000 + static_cast<int64_t>(c.name.size())),
          video("everywhere", "", "", 10)};
    };
  }

  // These read without the lock, so call them once the refresh has returned.
  size_t peak() const { return m_peak; }
  size_t threads() const { return m_threads.size(); }
  std::vector<std::string> asked() const { return m_asked; }
  std::array<bool, 3> flags() const { return m_flags; }

 private:
  size_t m_gate;
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  size_t m_arrived = 0;
  size_t m_inside = 0;
  size_t m_peak = 0;
  std::set<std::thread::id> m_threads;
  std::vector<std::string> m_asked;
  std::array<bool, 3> m_flags{};
};

TEST_F(FeedTest, RefreshRunsAtMostEightFetchesAtOnce) {
  struct Case {
    size_t channels;
    size_t workers;
  };
  // Twenty channels are shared out among eight workers; three channels get only three.
  for (const Case c : {Case{20, 8}, Case{3, 3}}) {
    SCOPED_TRACE(c.channels);
    open();
    for (size_t i = 0; i < c.channels; ++i) follow(fmt::format("UC{:02}", i), fmt::format("name {:02}", i));
    // The gate equals the expected number of workers, so they must all be inside together before
    // any of them goes on.
    FakeFetch fetch(c.workers);
    auto progress = std::make_shared<FeedRefreshProgress>();
    auto result = refresh_subscription_feed(*db, std::nullopt, progress, fetch.fn(), FeedFlags{false, true, false});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(fetch.peak(), c.workers);
    // Workers are reused: in the first case 20 fetches come from 8 distinct threads.
    EXPECT_EQ(fetch.threads(), c.workers);
    EXPECT_EQ(fetch.asked().size(), c.channels);
    EXPECT_EQ(fetch.flags(), (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(progress->done.load(), c.channels);
    EXPECT_EQ(progress->total.load(), c.channels);
    EXPECT_EQ(result->failed, 0u);
    // In the first case that is 20 new videos plus one shared, 21 in all.
    EXPECT_EQ(result->items.size(), c.channels + 1) << "each channel's new video and the shared one once";
    close();
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
  }
}

TEST_F(FeedTest, RefreshKeepsFailedChannelsCachedVideosAndCountsThem) {
  open();
  follow("UCok", "Okay");
  follow("fail-1", "Failing");
  follow("UCskip", "Skipped");
  cache("fail-1", {video("kept-from-before", "", "", 2000)}, 500);
  auto progress = std::make_shared<FeedRefreshProgress>();
  FakeFetch fetch;
  // UCskip is followed but not selected and UCgone is selected but not followed; neither is
  // fetched.
  auto result = refresh_subscription_feed(*db, std::vector<std::string>{"UCok", "fail-1", "UCgone"}, progress,
                                          fetch.fn(), FeedFlags{});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->failed, 1u);
  auto asked = fetch.asked();
  // Sorted because the order in which workers reach the fetch is not fixed.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"UCok", "fail-1"}));
  // The kept video has time 2000, UCok-new has 1004 (1000 plus the four letters of Okay) and
  // everywhere has 10. The failed channel's cached list still takes part in the merge.
  EXPECT_EQ(ids_of(result->items), (std::vector<std::string>{"kept-from-before", "UCok-new", "everywhere"}));
  // A failed fetch counts as done too, so progress can reach its total.
  EXPECT_EQ(progress->done.load(), 2u);
  EXPECT_EQ(db->get_feed_cache("UCok")->fetched_at, clock.unix_seconds());
  EXPECT_EQ(db->get_feed_cache("fail-1")->fetched_at, 500);
}

TEST_F(FeedTest, RefreshOfNothingStartsOneWorkerAndWritesNoProgress) {
  open();
  auto progress = std::make_shared<FeedRefreshProgress>();
  // A marker value: with no channel to fetch, the refresh must leave total untouched.
  progress->total = 77;
  FakeFetch fetch;
  auto result = refresh_subscription_feed(*db, std::nullopt, progress, fetch.fn(), FeedFlags{});
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result->items.empty());
  EXPECT_EQ(result->failed, 0u);
  EXPECT_TRUE(fetch.asked().empty());
  EXPECT_EQ(progress->total.load(), 77u);
}

TEST_F(FeedTest, FetchThatThrowsEndsOnlyItsWorker) {
  open();
  for (int i = 0; i < 6; ++i) follow(fmt::format("UC{}", i), fmt::format("n{}", i));
  std::atomic<int> calls{0};
  ChannelFetch fetch = [&](const SubscriptionRecord& c, bool, bool, bool) -> Result<std::vector<VideoItem>> {
    ++calls;
    if (c.channel_id == "UC0") throw std::runtime_error("boom");
    return std::vector<VideoItem>{video(c.channel_id + "-v")};
  };
  auto progress = std::make_shared<FeedRefreshProgress>();
  auto failed = refresh_channels(*db, *db->list_subscriptions(), progress, fetch, FeedFlags{}, 2);
  ASSERT_TRUE(failed.ok());
  // Only an error returned by the fetch counts as failed; the exception for UC0 is not in this
  // number.
  EXPECT_EQ(failed->failed, 0u);
  // The call that throws is counted as well, so six calls show that the other five channels were
  // still asked.
  EXPECT_EQ(calls.load(), 6);
  // UC1 to UC5 have one video each, and UC0 stored none.
  EXPECT_EQ(load_cached_feed(*db, std::nullopt)->items.size(), 5u);
}

// The Home page's refresh and the Subscriptions page's run at the same time: the second joins the
// first for the channels it covers and refreshes only the rest once that has ended, so each channel
// is fetched once and no more than one refresh's workers run.
TEST_F(FeedTest, ASecondRefreshJoinsTheRunningOneAndFetchesOnlyWhatItDoesNotCover) {
  constexpr int kChannels = 3'000;
  struct Case {
    const char* label;
    size_t first_covers;  // the first refresh's channels: this many of the list's first
  };
  for (const Case c : {Case{"both all channels", kChannels}, Case{"the first a profile of 1,000", 1'000}}) {
    SCOPED_TRACE(c.label);
    open();
    std::vector<std::string> ids;
    ASSERT_TRUE(db->batch([&](StoreBatch& b) -> Status {
      for (int i = 0; i < kChannels; ++i) {
        // Every tenth channel fails, 300 of the 3,000. Padded names keep the listed order equal to
        // this one, so the first 1,000 contain 100 of them.
        ids.push_back((i % 10 == 0 ? "fail-" : "UC") + fmt::format("{:04}", i));
        KEL_TRY_STATUS(b.upsert_subscription(ids.back(), fmt::format("name {:04}", i), std::nullopt));
      }
      return ok_status();
    }));
    const auto listed = db->list_subscriptions().value();
    std::vector<std::string> first_ids;
    for (size_t i = 0; i < c.first_covers; ++i) first_ids.push_back(listed[i].channel_id);

    auto second_progress = std::make_shared<FeedRefreshProgress>();
    // Guards fetched, inside and peak, which fetches of both refreshes may touch at the same time.
    std::mutex mutex;
    std::map<std::string, int> fetched;
    size_t inside = 0, peak = 0;
    std::atomic<bool> held{false};
    ChannelFetch fetch = [&](const SubscriptionRecord& ch, bool, bool, bool) -> Result<std::vector<VideoItem>> {
      {
        std::lock_guard lock(mutex);
        ++fetched[ch.channel_id];
        peak = std::max(peak, ++inside);
      }
      // The first fetch keeps the first refresh running until the second has joined it.
      if (!held.exchange(true))
        while (second_progress->total.load() == 0) std::this_thread::yield();
      {
        std::lock_guard lock(mutex);
        --inside;
      }
      if (ch.channel_id.starts_with("fail")) return Error("HTTP 500");
      return std::vector<VideoItem>{video(ch.channel_id + "-v", "", ch.name, 1000)};
    };
    // When the first refresh covers everything it uses no filter, just as the second does, rather
    // than a list of all ids.
    const ProfileFilter first_filter =
        c.first_covers == static_cast<size_t>(kChannels) ? ProfileFilter() : ProfileFilter(first_ids);
    Result<FeedRefreshResult> first = Error("not run");
    std::thread first_thread([&] {
      first = refresh_subscription_feed(*db, first_filter, std::make_shared<FeedRefreshProgress>(), fetch, {});
    });
    while (!held.load()) std::this_thread::yield();  // the first refresh is under way
    // Called only after held is set; otherwise this refresh might be the one that starts first,
    // and the roles would be swapped.
    auto second = refresh_subscription_feed(*db, std::nullopt, second_progress, fetch, {});
    // After the join no fetch is running, so first, fetched and peak can be read without the
    // mutex.
    first_thread.join();

    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(fetched.size(), static_cast<size_t>(kChannels));
    EXPECT_TRUE(std::all_of(fetched.begin(), fetched.end(), [](const auto& f) { return f.second == 1; }))
        << "no channel is fetched twice";
    EXPECT_LE(peak, 8u) << "one refresh's workers at a time";
    // The second result covers all its channels, including those that the first refresh fetched
    // for it: 300 failures out of 3,000.
    EXPECT_EQ(second->failed, static_cast<uint64_t>(kChannels / 10));
    EXPECT_EQ(second->channels, static_cast<uint64_t>(kChannels));
    EXPECT_EQ(second->error, "HTTP 500");
    // Each of the 2,700 channels that succeeded adds one video with its own id; the failed ones
    // had no cached list to fall back on.
    EXPECT_EQ(second->items.size(), static_cast<size_t>(kChannels - kChannels / 10));
    // Rounded up, since indexes 0, 10, 20 and so on fail: 100 for 1,000 channels and 300 for
    // 3,000.
    EXPECT_EQ(first->failed, (c.first_covers + 9) / 10);
    // Both refreshes read the same channels once the same writes were made: one feed for both.
    if (c.first_covers == static_cast<size_t>(kChannels)) {
      EXPECT_TRUE(first->items.same_list(second->items));
    }
    EXPECT_EQ(second_progress->done.load(), second_progress->total.load());
    close();
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
  }
}

}  // namespace
}  // namespace kelvarin::test
