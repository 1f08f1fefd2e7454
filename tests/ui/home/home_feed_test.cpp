// Where the Home feed comes from and how it is ordered, over fake sources.

#include "HomeFakes.h"
#include "i18n/I18n.h"
#include "ui/pages/home/HomeFeed.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace kelvarin::ui::home {
namespace {

using test::ids;
using test::vid;
using test::video;
using test::video_item;
using test::videos;

// Fake sources that record which ones were asked, in order, and how long the job slept.
struct Fakes {
  // Left at their defaults, these describe a signed-out user with no recommendations and no
  // followed channels, so each test switches on just the sources it needs.
  bool web = false;
  bool account = false;
  bool recs_ready = false;
  bool subscriptions = false;
  std::vector<Result<ItemPage>> web_pages;  // one per attempt; missing attempts fail
  std::vector<Result<ItemPage>> tv_pages;
  std::vector<VideoItem> recommendations;
  CachedFeed cached;
  std::vector<VideoItem> refreshed;
  // Keyed by channel id. An id without an entry answers with the error "HTTP 500", so a test makes
  // a category fail by leaving it out.
  std::map<std::string, Result<ItemPage>> browse;
  Result<ItemPage> tv_subscriptions = Error("none");
  Result<ItemPage> web_next = Error("none");
  Result<ItemPage> tv_next = Error("none");

  // The category browses run on several threads, so the call log, the sleep log and the browse
  // lookup are guarded by this.
  std::mutex mutex;
  std::vector<std::string> calls;
  std::vector<int64_t> sleeps_ms;
  ManualClock clock{1'800'000'000};
  // Shared with the sources, so ids recorded by a build can still be read by the test afterwards.
  std::shared_ptr<ShownFeedIds> shown = std::make_shared<ShownFeedIds>();

  // Takes the lock itself. std::mutex is not recursive, so a caller must not already hold it.
  void note(std::string what) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(what));
  }

  // The lambdas capture this and read the fields when called. The Fakes object must therefore
  // outlive the returned sources and stay where it is.
  HomeFeedSources sources() {
    HomeFeedSources s;
    s.has_web_session = [this] { return web; };
    s.is_signed_in = [this] { return account; };
    s.web_home_feed = [this]() -> Result<ItemPage> {
      note("web");
      // The call was logged just above, so the first attempt counts as 1 and reads web_pages[0].
      // With one page set, a second attempt counts 2 and gets the error. Clearing calls starts the
      // numbering again.
      size_t n = std::count(calls.begin(), calls.end(), "web");
      return n <= web_pages.size() ? web_pages[n - 1] : Result<ItemPage>(Error("web failed"));
    };
    s.web_home_feed_continuation = [this](std::string_view t) {
      note("web-next:" + std::string(t));
      return web_next;
    };
    s.tv_home_feed = [this]() -> Result<ItemPage> {
      note("tv");
      size_t n = std::count(calls.begin(), calls.end(), "tv");
      return n <= tv_pages.size() ? tv_pages[n - 1] : Result<ItemPage>(Error("tv failed"));
    };
    s.tv_subscriptions_feed = [this] {
      note("tv-subs");
      return tv_subscriptions;
    };
    s.tv_browse_continuation = [this](std::string_view t) {
      note("tv-next:" + std::string(t));
      return tv_next;
    };
    s.recommendations_ready = [this] { return recs_ready; };
    s.build_recommendations = [this] {
      note("recs");
      return recommendations;
    };
    s.has_subscriptions = [this] { return subscriptions; };
    s.load_cached_feed = [this] {
      note("cached");
      return cached;
    };
    s.refresh_channel_feeds = [this] {
      note("refresh");
      return refreshed;
    };
    s.browse_items = [this](std::string_view id) -> Result<ItemPage> {
      // Logged before the lock below is taken, because note() locks the same mutex and would
      // deadlock inside it.
      note("browse:" + std::string(id));
      std::lock_guard lock(mutex);
      auto it = browse.find(std::string(id));
      return it == browse.end() ? Result<ItemPage>(Error("HTTP 500")) : it->second;
    };
    // Records the pause instead of waiting, so tests can check its length and run at full speed.
    s.sleep = [this](std::chrono::milliseconds d) {
      std::lock_guard lock(mutex);
      sleeps_ms.push_back(d.count());
    };
    s.clock = &clock;
    s.shown = shown;
    // Replaces the random source, so mixing leaves the order alone and tests can compare exact
    // ids.
    s.random_below = test::keep_order;
    return s;
  }
};

// Without a token the page is the last one.
ItemPage page(std::vector<Item> items, std::optional<std::string> token = {}) {
  return ItemPage{std::move(items), std::move(token)};
}

std::vector<VideoItem> video_list(int first, int count) {
  std::vector<VideoItem> out;
  for (int i = 0; i < count; ++i) out.push_back(video(first + i));
  return out;
}

// Each signed-in source gets at most two attempts, and an empty page counts as a failed one. When
// web and tv both fail twice there are two pauses of 400 ms, one inside each pair and none on the
// move from web to tv. The prefix on the token, "web:" or "acct:", records which source the next
// page belongs to.
TEST(HomeFeed, TheFirstSourceWithItemsWinsAndPausesOnlyBetweenAttempts) {
  // Bug guarded: the web attempts also paused after the second failure, before falling back.
  struct Case {
    const char* name;
    bool web, account;
    std::vector<Result<ItemPage>> web_pages, tv_pages;
    std::vector<std::string> calls;
    std::vector<int64_t> sleeps;
    std::optional<std::string> token;
  };
  // A successful answer with no items, unlike an Error; both must lead to the next attempt.
  const Result<ItemPage> empty = page({});
  const Result<ItemPage> web_ok = page(videos(1, 3), "W1");
  const Result<ItemPage> tv_ok = page(videos(10, 2), "T1");
  const std::vector<Case> cases = {
      {"web at once", true, true, {web_ok}, {}, {"web"}, {}, "web:W1"},
      {"web empty twice, then tv", true, true, {empty, empty}, {tv_ok}, {"web", "web", "tv"}, {400}, "acct:T1"},
      {"web second try", true, false, {Error("HTTP 500"), web_ok}, {}, {"web", "web"}, {400}, "web:W1"},
      {"web twice, tv twice, then local",
       true,
       true,
       {},
       {},
       {"web", "web", "tv", "tv", "browse:UC-9-kyTW8ZkZNDHQJ6FgpwQ"},
       {400, 400},
       std::nullopt},
      {"tv second try", false, true, {}, {empty, tv_ok}, {"tv", "tv"}, {400}, "acct:T1"},
      {"signed out goes local", false, false, {}, {}, {"browse:UC-9-kyTW8ZkZNDHQJ6FgpwQ"}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes f;
    f.web = c.web;
    f.account = c.account;
    f.web_pages = c.web_pages;
    f.tv_pages = c.tv_pages;
    // Gives the local fallback one video, so the final check for a non-empty feed also holds when
    // both signed-in sources are out.
    f.browse.insert_or_assign(std::string(kExploreCategories[0].channel_id), page(videos(50, 1)));
    Result<ItemPage> r = build_home_feed(kHomeCategory, f.sources());
    ASSERT_TRUE(r.ok());
    // The category threads run in any order: keep only the first browse for the comparison.
    std::vector<std::string> calls;
    // Reads the log without the lock, which relies on every category thread having finished before
    // build_home_feed returns.
    for (const auto& call : f.calls)
      if (!call.starts_with("browse:") || call == "browse:UC-9-kyTW8ZkZNDHQJ6FgpwQ") calls.push_back(call);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(f.sleeps_ms, c.sleeps);
    EXPECT_EQ(r->continuation, c.token);
    EXPECT_FALSE(r->items.empty());
  }
}

TEST(HomeFeed, SignedInFeedWithoutTokenHasNone) {
  Fakes f;
  f.web = true;
  f.web_pages = {page(videos(1, 2))};
  Result<ItemPage> r = build_home_feed(kHomeCategory, f.sources());
  ASSERT_TRUE(r.ok());
  // The source prefix is added only to a real token. A bare "web:" would look like another page to
  // fetch.
  EXPECT_EQ(r->continuation, std::nullopt);
  EXPECT_EQ(ids(r->items), (std::vector<std::string>{vid(1), vid(2)}));
}

TEST(HomeFeed, RecommendationsWeaveTheCachedFeedAfterEveryThird) {
  Fakes f;
  f.recs_ready = true;
  f.subscriptions = true;
  f.recommendations = video_list(1, 7);
  f.cached.items = video_list(100, 1);
  // Fetched at the current time, so the cached feed counts as fresh and is woven in without a
  // refresh.
  f.cached.oldest_fetched_at = f.clock.unix_seconds();
  Result<ItemPage> r = build_home_feed(kHomeCategory, f.sources());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(ids(r->items),
            (std::vector<std::string>{vid(1), vid(2), vid(3), vid(100), vid(4), vid(5), vid(6), vid(7)}));

  // At most 30 cached videos go in; the rest is dropped.
  std::vector<Item> woven = weave_cached_feed(video_list(1, 120), video_list(500, 40));
  // 120 recommendations leave 40 places, one after every third, and 40 cached videos are offered,
  // but the limit of 30 gives 120 + 30 = 150. Recommendations 91 to 120 then follow without a
  // break, so the last id is 120.
  EXPECT_EQ(woven.size(), 150u);
  EXPECT_EQ(ids(woven)[3], vid(500));
  EXPECT_EQ(ids(woven).back(), vid(120));

  // Without followed channels the recommendations stand alone.
  f.subscriptions = false;
  // The first build logged a "cached" call; without clearing, the count below would find that one.
  f.calls.clear();
  r = build_home_feed(kHomeCategory, f.sources());
  EXPECT_EQ(ids(r->items).size(), 7u);
  EXPECT_EQ(std::count(f.calls.begin(), f.calls.end(), "cached"), 0);
}

// The limit is inclusive: at 3600 seconds the cache is still used, at 3601 it is refreshed. A
// missing fetch time or an empty list forces a refresh whatever the age.
TEST(HomeFeed, CachedChannelFeedIsRefreshedOnlyWhenStale) {
  struct Case {
    const char* name;
    std::optional<int64_t> age;
    bool empty;
    bool refresh;
  };
  const std::vector<Case> cases = {
      {"an hour old exactly", 3600, false, false},
      {"a second older", 3601, false, true},
      {"no fetch time", std::nullopt, false, true},
      {"fresh but empty", 10, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fakes f;
    f.subscriptions = true;
    f.recs_ready = true;  // no recommendations come: the channel feed stands in
    // The sizes differ on purpose: 100 cached videos are cut to 80, while a refresh brings 5, so
    // the length of the result tells which list was used.
    if (!c.empty) f.cached.items = video_list(1, 100);
    if (c.age) f.cached.oldest_fetched_at = f.clock.unix_seconds() - *c.age;
    f.refreshed = video_list(200, 5);
    Result<ItemPage> r = build_home_feed(kHomeCategory, f.sources());
    ASSERT_TRUE(r.ok());
    const bool refreshed = std::count(f.calls.begin(), f.calls.end(), "refresh") == 1;
    EXPECT_EQ(refreshed, c.refresh);
    // The plain local feed keeps 80 videos.
    EXPECT_EQ(r->items.size(), c.refresh ? 5u : 80u);
    EXPECT_EQ(r->continuation, std::nullopt);
  }
}

TEST(HomeFeed, NoDataAtAllMergesFourCategoriesRoundRobin) {
  Fakes f;
  const auto cat = [](size_t i) { return std::string(kExploreCategories[i].channel_id); };
  // Music: a channel first, then 1, 2; Gaming: 2 (a duplicate), 3; News fails; Sports: 4.
  f.browse.insert_or_assign(cat(0),
                            page({test::channel_item("UCxxxxxxxxxxxxxxxxxxxxxx"), video_item(1), video_item(2)}));
  f.browse.insert_or_assign(cat(1), page({video_item(2), video_item(3)}));
  f.browse.insert_or_assign(cat(3), page({video_item(4)}));
  Result<ItemPage> r = build_home_feed(kHomeCategory, f.sources());
  ASSERT_TRUE(r.ok());
  // Round 1: 1 (channel skipped), 2, -, 4; round 2: 2 is taken already (Music's turn used up), 3.
  EXPECT_EQ(ids(r->items), (std::vector<std::string>{vid(1), vid(2), vid(4), vid(3)}));
  // A set, because the threads log their browses in no fixed order. The category that fails must
  // be in it too: it was asked, and its failure did not spoil the feed.
  std::set<std::string> browsed;
  for (const auto& c : f.calls)
    if (c.starts_with("browse:")) browsed.insert(c.substr(7));
  EXPECT_EQ(browsed, (std::set<std::string>{cat(0), cat(1), cat(2), cat(3)}));
}

// Regression: with the host unreachable every category failed, and the feed read "Nothing here yet".
TEST(HomeFeed, NoDataAtAllAndEveryCategoryFailingIsTheFirstFailure) {
  Fakes f;
  const auto cat = [](size_t i) { return std::string(kExploreCategories[i].channel_id); };
  // Each category fails with its own text, so the check below proves that the error is picked by
  // category order and not by which thread finished first.
  for (size_t i = 0; i < 4; ++i) f.browse.insert_or_assign(cat(i), Error(fmt::format("category {}", i)));
  Result<ItemPage> r = build_home_feed(kHomeCategory, f.sources());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "category 0");

  // The other three still fail from above; a single successful answer is enough to make the whole
  // result a success.
  f.browse.insert_or_assign(cat(2), page({}));  // one answered, with nothing: an empty feed
  r = build_home_feed(kHomeCategory, f.sources());
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->items.empty());
}

TEST(HomeFeed, ExploreCategoryIsTheChannelBrowseAsItCame) {
  Fakes f;
  // Explore category numbers run one ahead of the table index: category 5 reads entry 4.
  f.browse.insert_or_assign(std::string(kExploreCategories[4].channel_id), page(videos(1, 30), "NEXT"));
  Result<ItemPage> r = build_home_feed(5, f.sources());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(ids(r->items), ids(videos(1, 30)));
  // The token carries no source prefix here, unlike the ones from the signed-in feeds.
  EXPECT_EQ(r->continuation, "NEXT");
  EXPECT_TRUE(f.shown->copy().empty());  // no mixing for Explore

  // Category 2 has no browse answer, and its error comes back unchanged, with no fallback to
  // another source.
  Result<ItemPage> failed = build_home_feed(2, f.sources());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "HTTP 500");
}

TEST(MixFeedItems, ShufflesRunsOfEightAndPutsSeenVideosLast) {
  ShownFeedIds shown;
  uint64_t state = 42;  // a seeded generator, so the test sees one fixed shuffle
  // Advances the captured state on each call; unsigned overflow wraps by definition. The shift
  // drops the low bits, which repeat quickly in a generator of this kind. The bound must not be
  // zero.
  const RandomBelow seeded = [&state](uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % bound;
  };
  const std::vector<Item> first = videos(1, 20);
  std::vector<Item> mixed = mix_feed_items(first, shown, seeded);
  ASSERT_EQ(mixed.size(), 20u);
  EXPECT_NE(ids(mixed), ids(first));
  // The runs are 0 to 7, 8 to 15 and a short last one, 16 to 19, which is why the end is clamped
  // to 20.
  for (size_t start : {0u, 8u, 16u}) {
    const size_t end = std::min<size_t>(start + 8, 20);
    // Compared without regard to order: a shuffle may move an item inside its run but never into
    // another one.
    std::multiset<std::string> before, after;
    for (size_t i = start; i < end; ++i) {
      before.insert(ids(first)[i]);
      after.insert(ids(mixed)[i]);
    }
    EXPECT_EQ(before, after) << "run from " << start;
  }
  // The ids are remembered in the mixed order, as the user saw them, not in the order they came.
  EXPECT_EQ(shown.copy(), ids(mixed));

  // The same 20 again: all seen, shuffled as one block.
  std::vector<Item> again = mix_feed_items(first, shown, seeded);
  // Named vectors are needed, since begin() and end() taken from two separate ids() calls would
  // belong to different temporaries.
  const std::vector<std::string> again_ids = ids(again), first_ids = ids(first);
  EXPECT_EQ(std::multiset<std::string>(again_ids.begin(), again_ids.end()),
            std::multiset<std::string>(first_ids.begin(), first_ids.end()));

  // New videos come before the seen ones; only 24 entries are remembered, a channel among them
  // adding no id.
  std::vector<Item> next = videos(100, 3);
  next.insert(next.begin(), test::channel_item("UCxxxxxxxxxxxxxxxxxxxxxx"));
  for (auto& item : videos(1, 30)) next.push_back(item);
  std::vector<Item> third = mix_feed_items(next, shown, test::keep_order);
  EXPECT_EQ(ids(third)[0], "-");
  EXPECT_EQ(ids(third)[1], vid(100));
  // Fresh: the channel, 100..102 and 21..30 (not seen last time); then the 20 seen ones.
  EXPECT_EQ(ids(third)[4], vid(21));
  // 14 fresh entries come first (the channel, three new videos and ten unseen), so the 24
  // remembered entries take in ten of the seen ones as well. Less the channel, that leaves 23 ids.
  EXPECT_EQ(shown.copy().size(), 23u);
}

TEST(RecentlyUploaded, KeepsTwoWeeksOfPlainVideosNewestFirst) {
  Fakes f;
  f.subscriptions = true;
  const int64_t now = f.clock.unix_seconds();
  // Leaving out the age gives a video with no timestamp, which can then be dated by its text
  // alone, if it has one.
  auto dated = [&](int n, std::optional<int64_t> age, const char* text = nullptr) {
    VideoItem v = video(n);
    if (age) v.published_ts = now - *age;
    if (text) v.published_text = text;
    return v;
  };
  // This one and the next two are ten seconds old, so only their flags can keep them out.
  VideoItem live = dated(5, 10);
  live.is_live = true;
  VideoItem upcoming = dated(6, 10);
  upcoming.is_upcoming = true;
  VideoItem short_one = dated(7, 10);
  short_one.is_short = true;
  // Video 1 sits exactly on the window's edge and stays; 2 is one second past it and goes. Video 4
  // has no timestamp, so "2 hours ago" places it between 3 and 1, while 8 has neither and is
  // dropped. The second 3 is a duplicate.
  f.cached.items = {dated(1, kRecentWindowSecs),
                    dated(2, kRecentWindowSecs + 1),
                    dated(3, 100),
                    dated(4, std::nullopt, "2 hours ago"),
                    dated(8, std::nullopt),
                    live,
                    upcoming,
                    short_one,
                    dated(3, 50)};
  Result<ItemPage> r = build_home_feed(kRecentCategory, f.sources());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(ids(r->items), (std::vector<std::string>{vid(3), vid(4), vid(1)}));
  // Index 2 is video 1, dated by timestamp only; its visible text is worked out from that
  // timestamp.
  EXPECT_EQ(as_video(r->items[2])->published_text, format_relative_time(now - kRecentWindowSecs, f.clock));
  EXPECT_EQ(r->continuation, std::nullopt);
  EXPECT_TRUE(f.shown->copy().empty());
}

TEST(RecentlyUploaded, CollectsEverySourceAndCapsTheResult) {
  Fakes f;
  f.web = true;
  f.account = true;
  f.subscriptions = true;
  const int64_t now = f.clock.unix_seconds();
  auto fresh = [&](int first, int count) {
    std::vector<Item> out;
    for (int i = 0; i < count; ++i) {
      VideoItem v = video(first + i);
      // A higher number means an older video: 1 is 1001 seconds old and 499, the last cached one,
      // is 1499. All lie well inside the two weeks, so only the cap can remove any.
      v.published_ts = now - 1000 - first - i;
      out.push_back(v);
    }
    return out;
  };
  f.web_pages = {page(fresh(1, 50), "W")};
  // Carries no token, so collecting from the web stops after this second page.
  f.web_next = page(fresh(100, 50));
  f.tv_subscriptions = page(fresh(200, 50));
  std::vector<VideoItem> cached;
  for (auto& item : fresh(300, 200)) cached.push_back(std::get<VideoItem>(item));
  f.cached.items = std::move(cached);
  Result<ItemPage> r = build_home_feed(kRecentCategory, f.sources());
  ASSERT_TRUE(r.ok());
  // The continuation gets the bare token "W". The cached feed has no fetch time, yet no "refresh"
  // follows: this page takes the cache as it is.
  EXPECT_EQ(f.calls, (std::vector<std::string>{"web", "web-next:W", "tv-subs", "cached"}));
  // 50 + 50 + 50 + 200 = 350 different videos are offered, and the newest kRecentKept of them
  // remain.
  EXPECT_EQ(r->items.size(), kRecentKept);
  EXPECT_EQ(ids(r->items)[0], vid(1));
}

// Regression: nothing recent was an error, and the page showed "Something went wrong" over the
// sentence that only says the feed is empty; while a failure of every source read as an empty feed.
TEST(RecentlyUploaded, NothingRecentIsAnEmptyPageAndNothingFetchedItsFailure) {
  Fakes f;
  f.subscriptions = true;
  VideoItem s = video(1, true);
  // Stamped with the current time, so its age is not what keeps it out of the result.
  s.published_ts = f.clock.unix_seconds();
  f.cached.items = {s};
  Result<ItemPage> r = build_home_feed(kRecentCategory, f.sources());
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->items.empty());

  Fakes signed_in;
  signed_in.account = true;
  // Given a text of its own, so the check below can tell this failure from the one of the tv home
  // feed, which is asked earlier and fails with "tv failed".
  signed_in.tv_subscriptions = Error("POST u", Error("Connection refused"));
  Result<ItemPage> failed = build_home_feed(kRecentCategory, signed_in.sources());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), "tv failed");  // the first source's failure

  // The tv sources still fail in this build; one source that answers is enough to turn the failure
  // into an empty page.
  signed_in.cached.items = {s};  // something came, none of it recent: empty, not a failure
  signed_in.subscriptions = true;
  EXPECT_TRUE(build_home_feed(kRecentCategory, signed_in.sources()).ok());
}

}  // namespace
}  // namespace kelvarin::ui::home
