#include "recommend/Recommend.h"

#include "Fixtures.h"
#include "ServiceTest.h"
#include "TempDir.h"
#include "store/Store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

namespace kelvarin {
namespace {

// With no channel given, the video gets a channel name and id of its own, so two such videos count
// as different channels. With one given, the id is left unset and only the name can tie videos
// together. The seed tests depend on both forms.
VideoItem video(const std::string& id, const std::string& channel = "", bool is_short = false) {
  VideoItem v;
  v.id = id;
  v.title = id;
  v.channel_name = channel.empty() ? "ch-" + id : channel;
  v.channel_id = channel.empty() ? std::optional<std::string>("UC-" + id) : std::nullopt;
  v.is_short = is_short;
  return v;
}

std::vector<std::string> ids(const std::vector<VideoItem>& list) {
  std::vector<std::string> out;
  for (const auto& v : list) out.push_back(v.id);
  return out;
}

// In-memory history, search history and fetches that count what they were asked.
struct FakeSources {
  std::vector<HistoryEntry> history;
  std::vector<std::string> queries;
  std::map<std::string, std::vector<VideoItem>> related;
  std::map<std::string, std::vector<VideoItem>> searches;
  std::vector<uint64_t> draws;  // answers of the random source, in order

  // The build fetches in parallel, so the lambdas may run on several threads at once; this guards
  // asked and next_draw. The members are mutable because sources() is const and its lambdas still
  // record through this.
  mutable std::mutex mutex;
  mutable std::vector<std::string> asked;
  mutable std::atomic<int> history_reads{0};
  mutable size_t next_draw = 0;

  // The returned callbacks capture this, so the FakeSources object must outlive the sources and a
  // build that uses them.
  RecommendSources sources() const {
    RecommendSources s;
    s.history = [this](int64_t limit) {
      ++history_reads;
      return std::vector<HistoryEntry>(
          history.begin(), history.begin() + std::min<int64_t>(limit, static_cast<int64_t>(history.size())));
    };
    s.search_history = [this](std::string_view prefix, int64_t limit) {
      EXPECT_EQ(prefix, "");
      return std::vector<std::string>(queries.begin(),
                                      queries.begin() + std::min<int64_t>(limit, static_cast<int64_t>(queries.size())));
    };
    s.related_videos = [this](std::string id) {
      {
        std::lock_guard lock(mutex);
        asked.push_back("related:" + id);
      }
      if (id == "throws") throw std::runtime_error("unexpected");
      auto it = related.find(id);
      return it == related.end() ? std::vector<VideoItem>{} : it->second;
    };
    s.search_videos = [this](std::string q) {
      {
        std::lock_guard lock(mutex);
        asked.push_back("search:" + q);
      }
      auto it = searches.find(q);
      return it == searches.end() ? std::vector<VideoItem>{} : it->second;
    };
    s.random_below = [this](uint64_t bound) {
      std::lock_guard lock(mutex);
      uint64_t d = next_draw < draws.size() ? draws[next_draw++] : 0;
      EXPECT_LT(d, bound);
      return d;
    };
    return s;
  }

  // A multiset drops the order, which parallel fetches do not fix, but keeps repeats, so asking
  // twice for the same video shows in the count.
  std::multiset<std::string> asked_set() const {
    std::lock_guard lock(mutex);
    return {asked.begin(), asked.end()};
  }
};

TEST(RecommendMerge, InterleavesTwoAtATimeSkippingWatchedAndRepeatedVideos) {
  std::vector<std::vector<VideoItem>> lists{
      {video("a1"), video("a2"), video("a3")},
      {video("a1"), video("b2")},
      {},
      {video("c1"), video("c2"), video("c3"), video("c4"), video("c5")},
  };
  // A skipped video still uses up one of the two places its list has in a pass: a2 is watched, yet
  // a3 waits for pass 2 rather than moving up behind a1.
  auto got = merge_recommendations(lists, {"a2", "c2"});
  // Pass 1: a1, (a2 watched), (a1 again), b2, c1, (c2 watched); pass 2: a3, c3, c4; pass 3: c5.
  EXPECT_EQ(ids(got), (std::vector<std::string>{"a1", "b2", "c1", "a3", "c3", "c4", "c5"}));
  EXPECT_TRUE(merge_recommendations({}, {}).empty());
}

TEST(RecommendSeeds, OneNonShortSeedPerChannelNewestFirst) {
  std::vector<HistoryEntry> rows;
  rows.push_back({video("s1", "Shorts", true), 10});
  rows.push_back({video("n1", "Chan"), 9});
  rows.push_back({video("n2", "Chan"), 8});  // the channel already gave its newest
  rows.push_back({video("u1"), 7});          // keyed by channel id
  rows.push_back({video("s2", "Shorts"), 6});
  rows.push_back({video("u1b"), 5});
  // s1 is a Short and is passed over without claiming its channel, so the later s2 can still stand
  // for Shorts. u1 and u1b have separate channel ids and both stay.
  auto seeds = collect_recommend_seeds(rows);
  EXPECT_EQ(ids(seeds), (std::vector<std::string>{"n1", "u1", "s2", "u1b"}));

  std::vector<HistoryEntry> same;
  for (int i = 0; i < 10; ++i) same.push_back({video("v" + std::to_string(i), "One"), 100 - i});
  EXPECT_EQ(ids(collect_recommend_seeds(same)), (std::vector<std::string>{"v0"}));
}

TEST(RecommendSeeds, PicksDistinctRandomSeedsBeyondTheFirstSix) {
  std::vector<VideoItem> seeds;
  for (int i = 0; i < 9; ++i) seeds.push_back(video("s" + std::to_string(i)));
  const std::vector<std::string> fixed{"s0", "s1", "s2", "s3", "s4", "s5"};

  int calls = 0;
  auto never = [&](uint64_t) -> uint64_t {
    ++calls;
    return 0;
  };
  EXPECT_EQ(choose_recommend_seed_ids({seeds.begin(), seeds.begin() + 6}, never), fixed);
  EXPECT_EQ(calls, 0);

  auto seven = choose_recommend_seed_ids({seeds.begin(), seeds.begin() + 7}, never);
  EXPECT_EQ(seven.size(), 7u);
  EXPECT_EQ(seven.back(), "s6");

  // Every draw sequence over the last three gives two distinct ones, and all six ordered pairs occur.
  std::set<std::pair<std::string, std::string>> pairs;
  for (uint64_t first = 0; first < 3; ++first) {
    for (uint64_t second = 0; second < 2; ++second) {
      std::vector<uint64_t> draws{first, second};
      size_t at = 0;
      // The bound must exceed the scripted draw: a first draw of 2 needs a bound of at least 3,
      // and a second draw of 1 needs at least 2, as one candidate is gone by then.
      auto got = choose_recommend_seed_ids(seeds, [&](uint64_t bound) {
        EXPECT_LT(draws[at], bound);
        return draws[at++];
      });
      ASSERT_EQ(got.size(), 8u);
      EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), got.begin()));
      EXPECT_NE(got[6], got[7]);
      pairs.insert({got[6], got[7]});
    }
  }
  EXPECT_EQ(pairs.size(), 6u);

  // The process generator also gives distinct picks.
  auto real = choose_recommend_seed_ids(seeds, {});
  EXPECT_NE(real[6], real[7]);
}

class RecommendBuild : public ::testing::Test {
 protected:
  FakeSources fake;
  RecommendationCache cache;
  ManualClock clock;

  void SetUp() override {
    for (int i = 0; i < 9; ++i) {
      std::string id = "w" + std::to_string(i);
      fake.history.push_back({video(id), 1000 - i});
      fake.related[id] = {video(id + "-r1"), video(id + "-r2"), video("w8")};  // w8 is watched
    }
    fake.queries = {"q1", "q2", "q3", "q4"};
    fake.searches["q1"] = {video("q1-a"), video("w0-r1")};
    // The second pick is w7 rather than w6 because the first leaves the rest in the order w7, w6,
    // as swapping w8 with w6 does. A different drawing scheme would change the expected lists.
    fake.draws = {2, 0};  // of w6, w7, w8 these draws pick w8, then w7
  }
};

TEST_F(RecommendBuild, FetchesSeedsAndQueriesInParallelAndMergesInTheirOrder) {
  auto got = build_recommendations(fake.sources(), cache, clock);
  EXPECT_EQ(fake.asked_set(), (std::multiset<std::string>{"related:w0", "related:w1", "related:w2", "related:w3",
                                                          "related:w4", "related:w5", "related:w8", "related:w7",
                                                          "search:q1", "search:q2", "search:q3"}));
  std::vector<std::string> want{"w0-r1", "w0-r2", "w1-r1", "w1-r2", "w2-r1", "w2-r2", "w3-r1", "w3-r2", "w4-r1",
                                "w4-r2", "w5-r1", "w5-r2", "w8-r1", "w8-r2", "w7-r1", "w7-r2", "q1-a"};
  // The lists follow pick order, hence w8 before w7. q1 adds only q1-a, since its other result,
  // w0-r1, came with the first list. The w8 at the end of the related lists is watched.
  EXPECT_EQ(ids(got), want);
}

TEST_F(RecommendBuild, ReusesTheResultWhileTheHistoryIsUnchangedForTwentyMinutes) {
  auto first = build_recommendations(fake.sources(), cache, clock);
  ASSERT_FALSE(first.empty());
  const size_t requests = fake.asked_set().size();

  clock.advance(std::chrono::seconds(1199));
  EXPECT_EQ(build_recommendations(fake.sources(), cache, clock), first);
  EXPECT_EQ(fake.asked_set().size(), requests);

  clock.advance(std::chrono::seconds(1));  // 1,200 seconds: too old
  build_recommendations(fake.sources(), cache, clock);
  EXPECT_EQ(fake.asked_set().size(), 2 * requests);

  // A new watch changes the fingerprint.
  fake.history.insert(fake.history.begin(), {video("new"), 2000});
  fake.related["new"] = {video("fresh")};
  // The clock has not moved since the last build, so age cannot force this rebuild; only the
  // changed history can. The new video is the newest seed, so its list leads the result.
  auto rebuilt = build_recommendations(fake.sources(), cache, clock);
  EXPECT_EQ(rebuilt.front().id, "fresh");
}

TEST_F(RecommendBuild, EmptyHistoryOrNothingNewGivesAnEmptyUncachedList) {
  FakeSources empty;
  EXPECT_TRUE(build_recommendations(empty.sources(), cache, clock).empty());
  EXPECT_TRUE(empty.asked_set().empty());

  // Everything offered was watched already: empty, and the next call asks again.
  FakeSources watched;
  watched.history = {{video("x"), 5}, {video("y"), 4}};
  watched.related["x"] = {video("y")};
  // x offers only y, which is in the history, and y offers nothing. Caching that empty list would
  // hide new offers until the entry aged out, so the second call must ask for x again.
  EXPECT_TRUE(build_recommendations(watched.sources(), cache, clock).empty());
  EXPECT_TRUE(build_recommendations(watched.sources(), cache, clock).empty());
  EXPECT_EQ(watched.asked_set().count("related:x"), 2u);
}

TEST_F(RecommendBuild, WatchTimesOfAnyRangeStillGiveAFingerprint) {
  // Bug: the fingerprint summed watch times in signed arithmetic, so imported rows with huge times
  // overflowed it.
  const int64_t huge = std::numeric_limits<int64_t>::max();
  // Adding the largest int64_t to a watch time of 1000 already leaves the signed range. The second
  // build below must hit the cache, which shows that the same rows give the same fingerprint.
  fake.history.insert(fake.history.begin(), {{video("big1"), huge}, {video("big2"), huge - 1}});
  auto first = build_recommendations(fake.sources(), cache, clock);
  ASSERT_FALSE(first.empty());
  const size_t requests = fake.asked_set().size();
  EXPECT_EQ(build_recommendations(fake.sources(), cache, clock), first);
  EXPECT_EQ(fake.asked_set().size(), requests);
}

TEST_F(RecommendBuild, AFailingSeedContributesNothing) {
  fake.history.insert(fake.history.begin(), {video("throws"), 5000});
  // The throwing video is the newest and so the first seed. Its exception must stay within its own
  // fetch: the list then opens with the next seed's first video.
  auto got = build_recommendations(fake.sources(), cache, clock);
  EXPECT_EQ(fake.asked_set().count("related:throws"), 1u);
  EXPECT_EQ(got.front().id, "w0-r1");
}

// The program's own sources over a real store file and recorded InnerTube answers.
class RecommendFromStore : public test::ServiceTest {
 protected:
  void SetUp() override {
    auto opened = Store::open(dir / "kelvarin.db", clock);
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    db = std::move(opened).value();
  }

  test::TempDir dir;
  ManualClock clock;
  std::unique_ptr<Store> db;
};

TEST_F(RecommendFromStore, MixesRelatedVideosAndSearchResultsLeavingOutTheWatched) {
  server.on("POST", "/youtubei/v1/next",
            test::FakeResponse{200, test::read_fixture("innertube/next/next-video-cclicensed-2026-06.json")});
  server.on("POST", "/youtubei/v1/search",
            test::FakeResponse{200, test::read_fixture("innertube/search/search-videos-test-2026-01.json")});
  ASSERT_TRUE(db->merge_history_entry(video("M4gD1WSo5mA"), 0, 0, 1'700'000'000).value_or(false));
  ASSERT_TRUE(db->merge_history_entry(video("other000001"), 0, 0, 1'700'000'100).value_or(false));
  ASSERT_TRUE(db->add_search_history_if_absent("test", 1'700'000'050).value_or(false));

  RecommendationCache cache;
  auto got = build_recommendations(recommend_sources(*db, ContentLocale{"en", "US"}), cache, clock);
  EXPECT_EQ(server.requests_to("/youtubei/v1/next").size(), 2u);
  EXPECT_EQ(server.requests_to("/youtubei/v1/search").size(), 1u);
  ASSERT_FALSE(got.empty());
  std::set<std::string> seen;
  for (const auto& v : got) {
    EXPECT_TRUE(seen.insert(v.id).second) << "twice: " << v.id;
    EXPECT_NE(v.id, "M4gD1WSo5mA");
    EXPECT_NE(v.id, "other000001");
    EXPECT_FALSE(v.is_short || v.is_upcoming) << v.id;
  }

  // Nothing new watched: served from the cache.
  server.clear_requests();
  EXPECT_EQ(build_recommendations(recommend_sources(*db, ContentLocale{"en", "US"}), cache, clock), got);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace kelvarin
