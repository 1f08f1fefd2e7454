// The subscriptions feed page: its rules as tables (which rows show, day groups, the status text,
// whether opening refreshes, what a finished refresh tells), and its model over a real library file
// with a fake refresh: profiles, paging, the refresh's progress and result, a refresh that ends after
// another profile was chosen, changes read one at a time, and a refresh of thousands of channels over
// a fake host that fails in part or whole.
#include "LibraryFixture.h"

#include "FakeServer.h"
#include "Fixtures.h"
#include "api/innertube/ChannelFeed.h"
#include "core/Endpoints.h"
#include "ui/kit/ContentFilter.h"
#include "ui/pages/subscriptions/FeedModel.h"

namespace kelvarin::ui::feed {
namespace {

using test::lib_video;
using test::video_ids;

// Starts from the plain video of lib_video() and sets just the fields the filter looks at, so two
// rows differ in nothing else but their id. The default channel "UC1" is on no block list here.
VideoItem kind_video(const std::string& id, bool is_short, bool live, bool upcoming, const char* channel = "UC1") {
  VideoItem v = lib_video(id);
  v.is_short = is_short;
  v.is_live = live;
  v.is_upcoming = upcoming;
  v.channel_id = channel;
  return v;
}

TEST(FeedRules, WhichRowsShow) {
  const std::vector<VideoItem> rows = {kind_video("plain", false, false, false),
                                       kind_video("short", true, false, false),
                                       kind_video("live", false, true, false),
                                       kind_video("soon", false, false, true),
                                       kind_video("blocked", false, false, false, "UCbad"),
                                       kind_video("seen", false, false, false)};
  FilterRules s;
  s.blocked_channels.push_back({"UCbad", "Bad"});
  const auto watched = [](const std::string& id) { return id == "seen"; };
  auto shown = [&](FeedKind kind) {
    std::vector<std::string> out;
    for (size_t i : filter_feed_rows(rows, s, watched, kind)) out.push_back(rows[i].id);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(shown(FeedKind::All), (V{"plain", "short", "live", "soon", "seen"}));
  EXPECT_EQ(shown(FeedKind::Videos), (V{"plain", "soon", "seen"})) << "upcoming that is not live stays";
  EXPECT_EQ(shown(FeedKind::Shorts), (V{"short"}));
  EXPECT_EQ(shown(FeedKind::Live), (V{"live", "soon"}));
  s.hide_watched_in_feed = true;
  EXPECT_EQ(shown(FeedKind::All), (V{"plain", "short", "live", "soon"}))
      << "a watched video goes, whatever its position";
  EXPECT_EQ(filter_feed_rows(rows, s, {}, FeedKind::All).size(), 5u) << "without watch positions nothing is watched";
  s.hide_shorts = true;
  EXPECT_TRUE(shown(FeedKind::Shorts).empty());
  EXPECT_EQ(kind_tabs(true).size(), 3u);
  EXPECT_EQ(kind_tabs(false)[2].second, "Shorts");
}

TEST(FeedRules, DayGroupsStatusAndTheRefreshOnOpening) {
  const int64_t now = 1'800'000'000;
  struct Group {
    std::optional<int64_t> published;
    std::string_view label;
  };
  // The groups go by elapsed seconds, not by calendar days: below 86,400 (one day) is Today, below
  // 172,800 Yesterday, below 604,800 (seven days) This week, below 2,592,000 (thirty days) This
  // month. Both sides of a limit are listed where an off-by-one would show. A time in the future
  // counts as Today, a missing one as Older.
  const Group groups[] = {
      {now - 86'399, "Today"},         {now - 86'400, "Yesterday"},  {now + 5'000, "Today"},
      {now - 172'799, "Yesterday"},    {now - 172'800, "This week"}, {now - 604'800, "This month"},
      {now - 2'591'999, "This month"}, {now - 2'592'000, "Older"},   {std::nullopt, "Older"},
  };
  for (const auto& g : groups) EXPECT_EQ(day_group(g.published, now), g.label) << g.published.value_or(-1);

  ManualClock clock{now};
  EXPECT_EQ(status_text(now - 120, false, 0, 0, clock), "Updated 2 minutes ago");
  EXPECT_EQ(status_text(now - 120, true, 0, 40, clock), "Refreshing 0/40…") << "no time while it runs";
  EXPECT_EQ(status_text(std::nullopt, true, 3, 10, clock), "Refreshing 3/10…");
  // A total of 0 means that no count is known, so the text leaves it out and does not show "0/0".
  EXPECT_EQ(status_text(std::nullopt, true, 0, 0, clock), "Refreshing…");
  EXPECT_EQ(status_text(std::nullopt, false, 0, 0, clock), "");

  struct Open {
    bool signed_in;
    std::optional<int64_t> fetched;
    bool followed;
    bool refresh;
  };
  // Signed in, opening refreshes even with a cache written this second and nothing followed.
  // Signed out, it takes a followed channel and a cache that is missing or older than 1,800
  // seconds: at 1,800 it is still fresh, at 1,801 stale. A fetch time ahead of the clock counts as
  // fresh.
  const Open opens[] = {
      {true, now, false, true},          {false, now - 1800, true, false},  {false, now - 1801, true, true},
      {false, now + 60, true, false},    {false, std::nullopt, true, true}, {false, std::nullopt, false, false},
      {false, now - 9000, false, false},
  };
  for (const auto& o : opens)
    EXPECT_EQ(refresh_on_open(o.signed_in, o.fetched, now, o.followed), o.refresh)
        << o.signed_in << " " << o.fetched.value_or(-1) << " " << o.followed;

  // The account's feed is used when signed in with no profile filter. Its total is 0, which gives
  // the status text without a count. With a filter the refresh is local, signed in or not.
  EXPECT_EQ(refresh_plan(true, std::nullopt, 40).use_account, true);
  EXPECT_EQ(refresh_plan(true, std::nullopt, 40).total, 0u);
  EXPECT_EQ(refresh_plan(true, std::vector<std::string>{"UC1"}, 40).use_account, false)
      << "a profile refreshes locally";
  EXPECT_EQ(refresh_plan(false, std::vector<std::string>{"UC1"}, 40).total, 40u) << "of all followed channels at first";
}

TEST(FeedRules, WhatAFinishedRefreshTells) {
  auto friendly = [](std::string_view text) { return "friendly: " + std::string(text); };
  auto with = [](uint64_t failed, uint64_t channels, std::optional<std::string> error) {
    return Result<FeedRefreshResult>(FeedRefreshResult{{}, failed, channels, std::move(error)});
  };
  struct Case {
    const char* label;
    Result<FeedRefreshResult> result;
    bool refreshed;
    std::optional<std::string> toast;
  };
  const Case cases[] = {
      {"all refreshed", with(0, 5000, std::nullopt), true, std::nullopt},
      {"the account's feed", with(0, 0, std::nullopt), true, std::nullopt},
      {"some failed", with(2500, 5000, "HTTP 500"), true, "2500 channels could not be refreshed"},
      {"all but one failed", with(4999, 5000, "HTTP 500"), true, "4999 channels could not be refreshed"},
      {"every one failed", with(5000, 5000, "HTTP 500"), false, "Couldn't refresh: friendly: HTTP 500"},
      {"the one channel failed", with(1, 1, "timed out"), false, "Couldn't refresh: friendly: timed out"},
      {"the job failed", Result<FeedRefreshResult>(Error("failed to spawn thread")), false,
       "Couldn't refresh: friendly: failed to spawn thread"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const RefreshReport report = refresh_report(c.result, friendly);
    EXPECT_EQ(report.refreshed, c.refreshed);
    EXPECT_EQ(report.toast, c.toast);
  }
}

struct FeedModelTest : ::testing::Test, test::LibraryFixture {
  // A member of the derived struct goes before its bases do, so the model is destroyed while the
  // fixture's store and queues still exist.
  std::unique_ptr<FeedModel> model;
  // The refresh waits here until the test lets it answer.
  std::vector<std::function<void()>> answers;

  // Follows a channel and writes its cached videos, named "UCa-0", "UCa-1" and so on, an hour
  // apart with number 0 the newest. ASSERT_TRUE returns from the function it stands in, so this
  // helper has to return void.
  void follow(const std::string& channel, int videos, int64_t newest) {
    ASSERT_TRUE(store->upsert_subscription(channel, "Name " + channel, std::nullopt));
    std::vector<VideoItem> list;
    for (int i = 0; i < videos; ++i) {
      VideoItem v = lib_video(channel + "-" + std::to_string(i));
      v.channel_id = channel;
      v.published_ts = newest - i * 3600;
      list.push_back(v);
    }
    ASSERT_TRUE(store->put_feed_cache(channel, list));
  }
  // Builds the model and runs the queued work until the first read is applied. Tests that look at
  // the state between that read and the refresh build the model themselves, because settle() would
  // run past it.
  void open(std::optional<library::LibraryServices> s = std::nullopt) {
    model = std::make_unique<FeedModel>(s ? *s : services(), [] {});
    settle();
  }
  std::vector<int> kinds() const {
    std::vector<int> out;
    for (const auto& r : model->rows()) out.push_back(r.kind);
    return out;
  }
  // Counts videos, not rows: one row can hold several cards, and a row without items adds nothing.
  size_t cards() const {
    size_t n = 0;
    for (const auto& r : model->rows()) n += r.items.size();
    return n;
  }
};

TEST_F(FeedModelTest, TheCachedFeedByProfileInDayGroupsAndPages) {
  const int64_t now = clock.unix_seconds();
  // UCb's newest video is 30 seconds younger than UCa's, so the merged feed has to begin with
  // UCb-0 although UCa was followed first.
  follow("UCa", 100, now - 60);
  follow("UCb", 30, now - 30);
  const int64_t music = store->create_profile("Music", 0x3EA6FF).value();
  ASSERT_TRUE(store->set_profile_channel(music, "UCb", true));
  open();
  EXPECT_FALSE(model->refreshing()) << "a cache written now is fresh";
  EXPECT_EQ(model->feed().size(), 130u);
  EXPECT_EQ(model->feed().front().id, "UCb-0") << "newest first";
  model->set_columns(4, 6);
  // 60 cards drawn, in groups, then a spinner: more are kept.
  EXPECT_EQ(cards(), 60u);
  EXPECT_EQ(kinds().front(), kGroupRow);
  EXPECT_EQ(model->rows().front().text, "Today");
  EXPECT_EQ(kinds().back(), kSpinnerRow);
  model->list_moved({5000, 800, 0});
  EXPECT_EQ(cards(), 60u) << "far from the end";
  // 5,000 high in a view of 800 ends at offset 4,200, so 4,000 is 200 short of the end and raises
  // the limit by 60. The limit goes 60, 120, 180 while the cards go 60, 120, 130, as there are no
  // more videos. With the limit past the rows the spinner goes, and a further move leaves 180
  // alone.
  model->list_moved({5000, 800, 4000});
  EXPECT_EQ(cards(), 120u);
  model->list_moved({5000, 800, 4000});
  EXPECT_EQ(cards(), 130u);
  EXPECT_NE(kinds().back(), kSpinnerRow);
  EXPECT_EQ(model->visible_limit(), 180u);
  model->list_moved({5000, 800, 4000});
  EXPECT_EQ(model->visible_limit(), 180u) << "no further than the rows";

  model->select_profile(music);
  settle();
  EXPECT_EQ(model->feed().size(), 30u);
  EXPECT_EQ(model->visible_limit(), 180u) << "a profile keeps the limit";
  // A profile deleted meanwhile: the feed of all channels on the next read.
  ASSERT_TRUE(store->delete_profile(music));
  // Nothing is called on the model here. The deletion reaches it through the store, and the
  // selected id no longer names a profile, so the filter falls away.
  settle();
  EXPECT_EQ(model->feed().size(), 130u);
}

// The page holds the feed Home read of the same channels, not a copy of it: thousands of channels'
// videos are in memory once.
TEST_F(FeedModelTest, ThePageHoldsTheFeedHomeReadNotACopy) {
  const int64_t now = clock.unix_seconds();
  ASSERT_TRUE(store->batch([&](StoreBatch& b) -> Status {
    for (int i = 0; i < 2'000; ++i) {
      const std::string id = fmt::format("UC{:05}", i);
      KEL_TRY_STATUS(b.upsert_subscription(id, "Name " + id, std::nullopt));
      VideoItem v = lib_video(id + "-0", "", id);
      v.published_ts = now - i;
      KEL_TRY_STATUS(b.put_feed_cache(id, {v}));
    }
    return ok_status();
  }));
  const auto home = load_cached_feed(*store, std::nullopt);
  ASSERT_TRUE(home.ok());
  open();
  ASSERT_FALSE(model->refreshing()) << "a cache written now is fresh";
  ASSERT_EQ(model->feed().size(), 2'000u);
  EXPECT_EQ(&model->feed(), &home->items.list());
  // A channel's list written: the page reads it anew, and Home's feed stays as it was.
  VideoItem fresh = lib_video("fresh", "", "UC00001");
  fresh.published_ts = now + 60;
  ASSERT_TRUE(store->put_feed_cache("UC00001", {fresh}));
  settle();
  EXPECT_NE(&model->feed(), &home->items.list());
  EXPECT_EQ(model->feed().front().id, "fresh");
  EXPECT_EQ(home->items[0].id, "UC00000-0");
}

TEST_F(FeedModelTest, ARefreshShowsItsProgressAndItsResult) {
  const int64_t now = clock.unix_seconds();
  // Forty channels with one video each: this is where the 40 in the status below comes from.
  for (int c = 0; c < 40; ++c) follow("UC" + std::to_string(c), 1, now - 10'000);
  clock.advance(std::chrono::seconds(1801));  // the cache is stale now
  std::shared_ptr<FeedRefreshProgress> seen;
  int refreshes = 0;
  // The fake goes into the services before the model is built from them. It answers with one video
  // and three failed channels, and keeps the progress pointer to compare it later.
  auto s = services();
  s.refresh_feed = [&](ProfileFilter filter, std::shared_ptr<FeedRefreshProgress> progress, bool account) {
    ++refreshes;
    EXPECT_FALSE(filter);
    EXPECT_FALSE(account);
    seen = progress;
    return Result<FeedRefreshResult>(FeedRefreshResult{{lib_video("fresh")}, 3});
  };
  model = std::make_unique<FeedModel>(s, [] {});
  // The first read, then the refresh it starts; its job waits on the worker.
  worker.run_pending();
  // Applying the first read on the ui side starts the refresh, but its job stays queued until the
  // worker runs again. That gap is where the running state can be seen.
  ui.run_pending();
  EXPECT_TRUE(model->refreshing());
  EXPECT_EQ(model->status(), "Refreshing 0/40…");
  model->start_refresh();  // a second press while it runs
  // The fake never counts, so the test writes the counter itself and moves the ui scheduler on by
  // 250 ms before it reads the new text.
  model->progress()->done.store(7);
  ui.advance(std::chrono::milliseconds(250));
  EXPECT_EQ(model->status(), "Refreshing 7/40…");
  settle();
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(seen, model->progress()) << "the workers write the page's own progress";
  EXPECT_FALSE(model->refreshing());
  // The result replaces the forty cached rows and is not merged into them.
  EXPECT_EQ(video_ids(model->feed()), std::vector<std::string>{"fresh"});
  EXPECT_EQ(model->fetched_at(), clock.unix_seconds());
  EXPECT_EQ(model->status(), "Updated just now");
  EXPECT_EQ(shell->toasts, std::vector<std::string>{"3 channels could not be refreshed"});
}

// Regression: a refresh's result replaced the rows with the profile it was started for, after
// another profile had been chosen.
TEST_F(FeedModelTest, ARefreshEndingAfterAnotherProfileWasChosenShowsThatProfile) {
  const int64_t now = clock.unix_seconds();
  follow("UCa", 3, now - 100);
  follow("UCb", 2, now - 200);
  const int64_t only_b = store->create_profile("B", 0x3EA6FF).value();
  ASSERT_TRUE(store->set_profile_channel(only_b, "UCb", true));
  // The caches were written just now and would not be refreshed by age; being signed in is what
  // starts the refresh.
  signed_in = true;
  auto s = services();
  bool used_account = false;
  // The ids returned here are in no channel's cache, so rows named "account-" in the feed would
  // mean that the result was shown in spite of the chosen profile.
  s.refresh_feed = [&](ProfileFilter, std::shared_ptr<FeedRefreshProgress>, bool account) {
    used_account = account;
    return Result<FeedRefreshResult>(FeedRefreshResult{{lib_video("account-1"), lib_video("account-2")}, 0});
  };
  model = std::make_unique<FeedModel>(s, [] {});
  worker.run_pending();  // the first read
  ui.run_pending();      // applied: signed in, so the refresh starts
  ASSERT_TRUE(model->refreshing());
  EXPECT_EQ(model->status(), "Refreshing…") << "the account's feed has no count";
  model->select_profile(only_b);
  settle();
  // The refresh began with all channels chosen and stays an account refresh; choosing a profile
  // while it runs does not make it a local one.
  EXPECT_TRUE(used_account);
  EXPECT_FALSE(model->refreshing());
  EXPECT_EQ(video_ids(model->feed()), (std::vector<std::string>{"UCb-0", "UCb-1"})) << "the chosen profile's rows";
  EXPECT_EQ(model->fetched_at(), clock.unix_seconds()) << "with the refresh's time";
}

TEST_F(FeedModelTest, NoFollowedChannelsSignedOutIsTheEmptyState) {
  open();
  EXPECT_TRUE(model->empty_state());
  EXPECT_FALSE(model->refreshing()) << "nothing to refresh";
  signed_in = true;
  EXPECT_FALSE(model->empty_state()) << "signed in, the whole page shows";
  // A channel followed elsewhere shows on the open page.
  signed_in = false;
  follow("UCnew", 1, clock.unix_seconds());
  settle();
  EXPECT_FALSE(model->empty_state());
  EXPECT_EQ(model->channels().size(), 1u);
  EXPECT_EQ(model->feed().size(), 1u);
  model->set_kind(FeedKind::Shorts);
  EXPECT_TRUE(model->no_videos());

  model->toggle_hide_watched();
  settle();
  EXPECT_TRUE(test::setting<bool>(settings, "hide_watched_in_feed"));
}

// A refresh writes every channel's name, avatar and list one by one; other pages write too. The
// page reads the feed again at most once at a time for any number of changes, and a new name or
// avatar alone reads nothing.
TEST_F(FeedModelTest, ChangesAreReadOneAtATimeAndNamesReadNothing) {
  constexpr int kChannels = 5'000;
  ASSERT_TRUE(store->batch([&](StoreBatch& b) -> Status {
    for (int i = 0; i < kChannels; ++i) {
      const std::string id = fmt::format("UC{:05}", i);
      KEL_TRY_STATUS(b.upsert_subscription(id, "Name " + id, std::nullopt));
      KEL_TRY_STATUS(b.put_feed_cache(id, {lib_video(id + "-0", "", id)}));
    }
    return ok_status();
  }));
  open();
  ASSERT_EQ(model->feed().size(), static_cast<size_t>(kChannels));
  EXPECT_FALSE(model->refreshing()) << "a cache written now is fresh";

  // Written elsewhere while the page does not refresh: one read runs, one more follows it.
  for (int i = 0; i < kChannels; ++i) {
    const std::string id = fmt::format("UC{:05}", i);
    ASSERT_TRUE(store->put_feed_cache(id, {lib_video(id + "-1", "", id)}));
  }
  ui.run_pending();
  EXPECT_EQ(worker.pending(), 1u);
  worker.run_pending();
  ui.run_pending();
  EXPECT_EQ(worker.pending(), 1u) << "the read the later changes owe";
  settle();
  EXPECT_EQ(model->feed().size(), static_cast<size_t>(kChannels));
  EXPECT_TRUE(model->feed().front().id.ends_with("-1")) << "the last writes are read";

  // New names and avatars of every channel: nothing to read.
  for (int i = 0; i < 2'000; ++i) {
    const std::string id = fmt::format("UC{:05}", i);
    ASSERT_TRUE(store->upsert_subscription(id, "Renamed " + id, "https://yt3.ggpht.com/" + id));
  }
  ui.run_pending();
  EXPECT_EQ(worker.pending(), 0u);

  // Channels followed one by one: the list and the feed, one read at a time.
  for (int i = 0; i < 1'000; ++i)
    ASSERT_TRUE(store->upsert_subscription(fmt::format("UCnew{:05}", i), "New", std::nullopt));
  ui.run_pending();
  EXPECT_EQ(worker.pending(), 1u);
  settle();
  EXPECT_EQ(model->channels().size(), static_cast<size_t>(kChannels + 1'000));
}

// A refresh of 5,000 followed channels over YouTube's feeds answered by a fake host: one in which
// every fetch failed refreshes nothing and says so (the cached feed and its time kept), one in
// which some failed says how many.
TEST_F(FeedModelTest, ARefreshOfThousandsOfChannelsSaysWhatFailed) {
  constexpr int kChannels = 5'000;
  test::FakeServer server;
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  const std::string feed_xml = test::read_fixture("innertube/rss/feed-kurzgesagt-2026-01.xml");
  struct Case {
    const char* label;
    int failing_every;  // every n-th channel's feed answers HTTP 500
    bool refreshed;
    std::string toast_start;
  };
  for (const Case& c : {Case{"every fetch failed", 1, false, "Couldn't refresh: friendly: HTTP 500"},
                        Case{"one in two failed", 2, true, "2500 channels could not be refreshed"}}) {
    SCOPED_TRACE(c.label);
    server.on("GET", "/feeds/videos.xml", [&](const test::FakeRequest& request) {
      test::FakeResponse response;
      const int n = std::stoi(request.param("channel_id").substr(2));
      if (n % c.failing_every == 0) {
        response.status = 500;
        response.body = "<html>error</html>";
        response.content_type = "text/html";
      } else {
        response.body = feed_xml;
        response.content_type = "application/atom+xml";
      }
      return response;
    });
    const int64_t cached_at = clock.unix_seconds() - 3 * 3600;
    clock.set_unix_seconds(cached_at);
    ASSERT_TRUE(store->batch([&](StoreBatch& b) -> Status {
      for (int i = 0; i < kChannels; ++i) {
        const std::string id = fmt::format("UC{:022}", i);
        KEL_TRY_STATUS(b.upsert_subscription(id, "Name " + id, std::nullopt));
        VideoItem old = lib_video(fmt::format("old{:08}", i), "", id);
        old.published_ts = cached_at - i;
        KEL_TRY_STATUS(b.put_feed_cache(id, {old}));
      }
      return ok_status();
    }));
    clock.set_unix_seconds(cached_at + 3 * 3600);  // the cache is stale: opening refreshes
    auto s = services();
    s.refresh_feed = [&db = *store](ProfileFilter channels, std::shared_ptr<FeedRefreshProgress> progress, bool) {
      return refresh_subscription_feed(db, channels, progress, channel_uploads_fetch(db, ContentLocale{"en", "US"}),
                                       FeedFlags{false, false, false});
    };
    shell->toasts.clear();
    open(s);
    ASSERT_FALSE(model->refreshing());
    ASSERT_EQ(shell->toasts.size(), 1u);
    EXPECT_TRUE(shell->toasts[0].starts_with(c.toast_start)) << shell->toasts[0];
    EXPECT_EQ(server.requests_to("/feeds/videos.xml").size(), static_cast<size_t>(kChannels));
    EXPECT_EQ(model->progress()->done.load(), static_cast<uint64_t>(kChannels));
    if (c.refreshed) {
      EXPECT_EQ(model->fetched_at(), clock.unix_seconds());
      EXPECT_EQ(model->status(), "Updated just now");
      const auto fresh = store->get_feed_cache(fmt::format("UC{:022}", 1));
      ASSERT_TRUE(fresh && !fresh->videos.empty());
      EXPECT_EQ(model->feed().size(), kChannels / 2 + fresh->videos.size()) << "and the failed channels' old videos";
    } else {
      EXPECT_EQ(model->fetched_at(), cached_at) << "the cached feed's own time";
      EXPECT_EQ(model->status(), "Updated 3 hours ago");
      EXPECT_EQ(model->feed().size(), static_cast<size_t>(kChannels)) << "the cached feed kept";
      EXPECT_FALSE(model->no_videos());
    }
    model.reset();
    server.clear_requests();
  }
}

}  // namespace
}  // namespace kelvarin::ui::feed
