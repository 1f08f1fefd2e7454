// What the store's observers hear: the lists each write changed, once per operation or batch, after
// the lock is released, and nothing for reads, writes that changed no row or batches rolled back.
#include "store/History.h"
#include "store/Store.h"

#include "StoreTestSupport.h"

#include <functional>
#include <thread>

namespace kelvarin::test {
namespace {

// The tests run writes against a real store and compare what its observer collected with the
// expected bit sets. Each notice adds one entry to heard, so comparing the whole vector checks
// both how many notices came and which lists they named. Tests clear heard after their setup
// steps, so that only the step under test is left in it.
class StoreChangesTest : public StoreTest {
 protected:
  std::vector<uint32_t> heard;
  // Declared after heard, so it is destroyed before it; both go before the store, which the base
  // class holds.
  Observers<StoreChange>::Subscription subscription;

  // The subscription is kept in the fixture, so it outlasts this call and the observer stays
  // registered for the rest of the test.
  Store& observed() {
    Store& s = open();
    subscription = s.observe([this](const StoreChange& c) { heard.push_back(c.lists); });
    return s;
  }
  // Lists are combined with OR, so their order does not matter, and a notice that names one list
  // too many fails as surely as one that misses a list.
  static uint32_t bits(std::initializer_list<StoreList> lists) {
    uint32_t out = 0;
    for (StoreList l : lists) out |= static_cast<uint32_t>(l);
    return out;
  }
  // Inside these tests this hides the free video() of the support header, which would also fill in
  // a thumbnail.
  static VideoItem video(const std::string& id) {
    VideoItem v;
    v.id = id;
    v.title = "Title " + id;
    return v;
  }
};

TEST_F(StoreChangesTest, EachWriteNamesTheListsItChanged) {
  Store& s = observed();
  PlaylistItem saved{"PLsaved", "Saved", {}, {}, {}, {}, {}};
  int64_t profile = 0;
  int64_t playlist = 0;
  // The cases share one store and depend on their order: "rename" needs the channel that "follow"
  // added, and "unfollow" names Profiles and FeedCache because "member" and "feed" stored rows for
  // UC1 before it. The lambdas capture profile and playlist by reference, so later cases see the
  // ids that earlier ones assigned.
  const struct {
    const char* label;
    std::function<bool()> write;
    uint32_t lists;
  } cases[] = {
      {"kv", [&] { return s.kv_set("k", "v").ok(); }, bits({StoreList::KeyValue})},
      {"follow", [&] { return s.upsert_subscription("UC1", "One", std::nullopt).ok(); },
       bits({StoreList::Subscriptions})},
      {"rename", [&] { return s.upsert_subscription("UC1", "One renamed", std::nullopt).ok(); },
       bits({StoreList::ChannelDetails})},
      {"new avatar", [&] { return s.upsert_subscription("UC1", "One renamed", "https://a/1").ok(); },
       bits({StoreList::ChannelDetails})},
      {"profile", [&] { return (profile = s.create_profile("P", 1).value_or(0)) > 0; }, bits({StoreList::Profiles})},
      {"member", [&] { return s.set_profile_channel(profile, "UC1", true).ok(); }, bits({StoreList::Profiles})},
      {"speed", [&] { return s.set_channel_speed("UC1", 1.5).ok(); }, bits({StoreList::ChannelSpeeds})},
      {"feed", [&] { return s.put_feed_cache("UC1", {video("f1")}).ok(); }, bits({StoreList::FeedCache})},
      {"unfollow", [&] { return s.unsubscribe_channel("UC1").ok(); },
       bits({StoreList::Subscriptions, StoreList::Profiles, StoreList::FeedCache})},
      {"search", [&] { return s.add_search_history("cats").ok(); }, bits({StoreList::SearchHistory})},
      {"clear searches", [&] { return s.clear_search_history().ok(); }, bits({StoreList::SearchHistory})},
      {"watch", [&] { return s.record_history(video("v1")).ok(); }, bits({StoreList::History})},
      {"progress", [&] { return s.update_history_progress("v1", 5, 10).ok(); }, bits({StoreList::History})},
      {"clear history", [&] { return s.clear_history().ok(); }, bits({StoreList::History})},
      {"playlist", [&] { return (playlist = s.create_playlist("L").value_or(0)) > 0; }, bits({StoreList::Playlists})},
      {"add", [&] { return s.add_to_playlist(playlist, video("p1")).ok(); }, bits({StoreList::Playlists})},
      {"save", [&] { return s.set_playlist_saved(saved, true).ok(); }, bits({StoreList::SavedPlaylists})},
      {"delete playlist", [&] { return s.delete_playlist(playlist).ok(); }, bits({StoreList::Playlists})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    heard.clear();
    // A failed write ends the test, since the cases after it build on its rows.
    ASSERT_TRUE(c.write());
    EXPECT_EQ(heard, std::vector<uint32_t>{c.lists});
  }
}

TEST_F(StoreChangesTest, ReadsAndWritesThatChangeNoRowAreNotHeard) {
  Store& s = observed();
  EXPECT_TRUE(s.record_history(video("v1")));
  heard.clear();
  (void)s.list_history("", kNoLimit);
  (void)s.kv_get("k");
  EXPECT_TRUE(s.remove_history_entry("absent"));
  EXPECT_TRUE(s.update_history_progress("absent", 1, 2));
  EXPECT_TRUE(s.delete_playlist(1)) << "a protected playlist stays";
  // Stores the channel with an avatar, so that the two calls after the clear meet a row that
  // already matches.
  EXPECT_TRUE(s.upsert_subscription("UC1", "One", "https://a/1"));
  heard.clear();
  EXPECT_TRUE(s.upsert_subscription("UC1", "One", "https://a/1")) << "a channel refreshed as it is";
  EXPECT_TRUE(s.upsert_subscription("UC1", "One", std::nullopt)) << "no avatar keeps the stored one";
  // The store's options hand out the fixture's flags through a callback, so this change reaches
  // the store that is already open. The write below still reports success.
  flags.history_enabled = false;
  EXPECT_TRUE(s.record_history(video("v2")));
  EXPECT_TRUE(heard.empty());
}

TEST_F(StoreChangesTest, ABatchIsHeardOnceAndARolledBackOneNotAtAll) {
  Store& s = observed();
  EXPECT_TRUE(s.batch([](StoreBatch& b) -> Status {
    KEL_TRY_STATUS(b.upsert_subscription("UC1", "One", std::nullopt));
    KEL_TRY_STATUS(b.record_history(video("v1")));
    return b.record_history(video("v2"));
  }));
  // Three writes, two of them to History, give a single entry with two bits.
  EXPECT_EQ(heard, std::vector<uint32_t>{bits({StoreList::Subscriptions, StoreList::History})});
  heard.clear();
  EXPECT_FALSE(s.batch([](StoreBatch& b) -> Status {
    KEL_TRY_STATUS(b.kv_set("k", "v"));
    return Error("stop");
  }));
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(s.kv_get("k"));
}

// An import writes thousands of batches; its observers hear them once, at its end.
TEST_F(StoreChangesTest, AHoldTellsThisThreadsWritesOnceAtItsEnd) {
  Store& s = observed();
  {
    Store::NoticeHold hold(s);
    // Batch 0 writes UC0 to UC99 and batch 29 writes UC2900 to UC2999.
    for (int batch = 0; batch < 30; ++batch) {  // 3,000 channels, 100 a batch
      ASSERT_TRUE(s.batch([batch](StoreBatch& b) -> Status {
        for (int i = batch * 100; i < (batch + 1) * 100; ++i)
          KEL_TRY_STATUS(b.upsert_subscription("UC" + std::to_string(i), "Channel", std::nullopt));
        return ok_status();
      }));
    }
    {
      // The end of a nested hold must not release the notice while the outer one is still open;
      // the check of heard below would show it.
      Store::NoticeHold inner(s);
      EXPECT_TRUE(s.record_history(video("v1")));
    }
    // UC1 exists since the first batch, so this is a rename and adds ChannelDetails to the held
    // lists.
    EXPECT_TRUE(s.upsert_subscription("UC1", "Renamed", std::nullopt));
    // Another thread's write is heard at once.
    std::thread([&] { EXPECT_TRUE(s.kv_set("k", "v")); }).join();
    // The join above makes it sound to read heard here, as the other thread's notice was appended
    // on that thread. The single entry also shows that this thread's writes are still held back.
    EXPECT_EQ(heard, std::vector<uint32_t>{bits({StoreList::KeyValue})});
    // So is a write to another store.
    TempDir other_dir;
    auto other = Store::open(other_dir / "other.db", clock).value();
    std::vector<uint32_t> other_heard;
    auto other_sub = other->observe([&](const StoreChange& c) { other_heard.push_back(c.lists); });
    EXPECT_TRUE(other->kv_set("k", "v"));
    EXPECT_EQ(other_heard, std::vector<uint32_t>{bits({StoreList::KeyValue})});
    // Drops the other thread's notice before the hold ends, so that what follows is the hold's
    // own.
    heard.clear();
  }
  // KeyValue is missing because that write came from the other thread and was already told.
  EXPECT_EQ(heard,
            std::vector<uint32_t>{bits({StoreList::Subscriptions, StoreList::ChannelDetails, StoreList::History})});
  heard.clear();
  { Store::NoticeHold idle(s); }
  EXPECT_TRUE(heard.empty()) << "a hold without writes tells nothing";
}

TEST_F(StoreChangesTest, AnObserverRunsOutsideTheLockAndMayReadAndWrite) {
  Store& s = open();
  std::vector<size_t> counts;
  auto sub = s.observe([&](const StoreChange& c) {
    // The kv_set below raises a notice of its own, which comes back to this observer; this check
    // ends that nested call.
    if (!c.changed(StoreList::Subscriptions)) return;
    auto list = s.list_subscriptions();  // a debug build aborts if this ran under the store's lock
    counts.push_back(list ? list->size() : 0);
    if (counts.size() == 1) {
      EXPECT_TRUE(s.kv_set("seen", "1"));
    }
  });
  EXPECT_TRUE(s.upsert_subscription("UC1", "One", std::nullopt));
  EXPECT_TRUE(s.upsert_subscription("UC2", "Two", std::nullopt));
  // The counts 1 and 2 show that each new row can already be read when its notice arrives.
  EXPECT_EQ(counts, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(s.kv_get("seen"), "1");
  sub.reset();
  EXPECT_TRUE(s.upsert_subscription("UC3", "Three", std::nullopt));
  EXPECT_EQ(counts.size(), 2u) << "nothing is heard after the subscription ends";
}

}  // namespace
}  // namespace kelvarin::test
