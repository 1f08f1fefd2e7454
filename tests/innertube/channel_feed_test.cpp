// A followed channel's recent uploads: the page route with its tabs, the RSS route and the fall-back
// between them, against the fake web host and a real store in a fresh folder.

#include <mutex>

#include "InnerTubeTestSupport.h"
#include "api/innertube/ChannelFeed.h"
#include "store/Store.h"

namespace kelvarin {
namespace {

// This is 2025-06-15 15:06:40 UTC, 42,400 seconds after the publish time that feed() writes into
// its entries.
constexpr int64_t kNow = 1'750'000'000;

// Each test scripts the two routes separately: tab() sets what the page route gets for one tab,
// feed() sets what the RSS route gets. The recorded requests then show which route was taken and
// in what order.
class ChannelUploads : public test::FakeYouTube {
 protected:
  ChannelUploads() {
    auto opened = Store::open(dir / "kelvarin.db", clock, {});
    if (!opened.ok()) ADD_FAILURE() << opened.error().to_string();
    db = std::move(opened).value();
    // The channel has to be followed before a fetch, because the tests look for the page's name
    // and avatar in this stored row.
    EXPECT_TRUE(db->upsert_subscription(subscription.channel_id, subscription.name, subscription.avatar));

    // The handler shares the answers and the list of requested tabs with the test, so it holds the
    // mutex while it uses them.
    server.on("POST", "/youtubei/v1/browse", [this](const test::FakeRequest& request) {
      std::lock_guard lock(mutex);
      // The ten characters skipped are the search text itself, up to and including the quote that
      // opens the value. If it is found at 5 and the closing quote is at 17, the value starts at
      // 15 and is 17 - 5 - 10 = 2 characters long. A body without params is recorded as an empty
      // string.
      auto at = request.body.find(R"("params":")");
      std::string params =
          at == std::string::npos ? "" : request.body.substr(at + 10, request.body.find('"', at + 10) - at - 10);
      tabs_requested.push_back(params);
      auto it = tab_answers.find(params);
      // A tab that the test did not set up is refused, so forgetting one looks like a failed tab,
      // not like an empty page.
      if (it == tab_answers.end()) return test::FakeResponse{404, "{}"};
      return it->second;
    });
  }

  void tab(std::string_view params, const std::string& fixture, int status = 200) {
    test::FakeResponse response;
    response.status = status;
    // Text that starts with a brace is used as the body itself, anything else is taken as the name
    // of a fixture. Setting the same tab again replaces its earlier answer.
    response.body = fixture.starts_with("{") ? fixture : test::read_fixture(fixture);
    response.content_type = "application/json; charset=UTF-8";
    tab_answers[std::string(params)] = response;
  }

  // The channel's feed: entries of (id, is_short), or a refusal when there is none.
  void feed(std::optional<std::vector<std::pair<std::string, bool>>> entries) {
    test::FakeResponse response;
    // No list and an empty list mean different things: the first is a refusal with status 404, the
    // second a valid feed that has no entries. The fall-back tests rely on the difference.
    if (!entries) {
      response.status = 404;
      response.body = test::read_fixture("innertube/rss/error-feed-not-found-404-2026-01.html");
      response.content_type = "text/html; charset=utf-8";
    } else {
      response.body = "<?xml version=\"1.0\"?><feed><title>Feed title</title>";
      // A Short differs from a video in its link alone, "shorts/" and the id instead of "watch?v="
      // and the id, so the reader has nothing else to tell them apart by.
      for (const auto& [id, is_short] : *entries) {
        response.body +=
            "<entry><yt:videoId>" + id +
            "</yt:videoId><title>from the feed</title><link rel=\"alternate\" href=\"https://www.youtube.com/" +
            (is_short ? "shorts/" + id : "watch?v=" + id) +
            "\"/><published>2025-06-15T03:20:00+00:00</published></entry>";
      }
      response.body += "</feed>";
      response.content_type = "application/atom+xml; charset=UTF-8";
    }
    server.on("GET", "/feeds/videos.xml", response);
  }
  size_t feed_reads() { return server.requests_to("/feeds/videos.xml").size(); }

  // With full set the fetch starts with the channel page, without it it goes straight to the RSS
  // feed. The other two flags ask for Shorts and live streams.
  Result<std::vector<VideoItem>> fetch(bool full, bool shorts, bool live) {
    return fetch_channel_uploads(*db, locale, subscription, full, shorts, live, clock);
  }

  // Reads the row back from the store, which is where the changes made by a fetch have to show.
  SubscriptionRecord stored() {
    auto followed = db->list_subscriptions().value();
    for (auto& s : followed) {
      if (s.channel_id == subscription.channel_id) return s;
    }
    ADD_FAILURE() << "subscription gone";
    return {};
  }

  // The order of these members matters. They are destroyed in reverse, so the store goes before
  // the clock and the folder that it was opened with.
  test::TempDir dir;
  ManualClock clock{kNow};
  std::unique_ptr<Store> db;
  SubscriptionRecord subscription{"UCTwECeGqMZee77BjdoYtI2Q", "Stored name", "https://yt3.ggpht.com/stored=s88"};

  std::mutex mutex;
  std::map<std::string, test::FakeResponse> tab_answers;
  std::vector<std::string> tabs_requested;
};

TEST_F(ChannelUploads, ThePageRouteReadsTheVideosShortsAndLiveTabs) {
  tab(kChannelVideosParams, "innertube/browse/channel-tab-videos-2026-05.json");
  tab(kChannelShortsParams, "innertube/browse/channel-tab-shorts-2026-01.json");
  tab(kChannelLiveParams, "innertube/browse/channel-tab-streams-2026-05.json");
  auto videos = fetch(true, true, true);
  ASSERT_TRUE(videos.ok()) << videos.error().to_string();

  // Regression: the Videos tab was asked for with a value that selects no tab.
  EXPECT_EQ(tabs_requested,
            (std::vector<std::string>{std::string(kChannelVideosParams), std::string(kChannelShortsParams),
                                      std::string(kChannelLiveParams)}));
  EXPECT_EQ(feed_reads(), 0u);
  // The tabs are joined in the order they were requested: Videos at 0 to 29, Shorts at 30 to 77,
  // Live at 78 to 107. The index range in the loop below depends on this.
  ASSERT_EQ(videos->size(), 30u + 48u + 30u);
  for (size_t i = 0; i < videos->size(); ++i) {
    const VideoItem& v = (*videos)[i];
    SCOPED_TRACE(v.id);
    EXPECT_TRUE(v.channel_id && !v.channel_name.empty() && v.channel_avatar);
    if (i >= 30 && i < 78) {
      EXPECT_TRUE(v.is_short);
      // A week is 7 * 86,400 = 604,800 seconds, which puts these Shorts at 1,749,395,200.
      EXPECT_EQ(v.published_ts, kNow - 604'800) << "an undated Short is a week old";
    }
  }
  // The page's own name and avatar replace the stored ones.
  SubscriptionRecord refreshed = stored();
  EXPECT_EQ(refreshed.name, "Creative Commons");
  EXPECT_TRUE(refreshed.avatar && refreshed.avatar->starts_with("https://yt3.googleusercontent.com/"))
      << *refreshed.avatar;
}

TEST_F(ChannelUploads, TabsThatAreNotAskedForOrFailAddNothing) {
  tab(kChannelVideosParams, "innertube/browse/channel-tab-videos-2026-05.json");
  // A failing Shorts tab must not spoil the fetch: its error is dropped and the 30 entries of the
  // Videos tab are returned alone.
  tab(kChannelShortsParams, "{}", 500);
  auto videos = fetch(true, true, false);
  ASSERT_TRUE(videos.ok());
  EXPECT_EQ(videos->size(), 30u);
  // The failed Shorts request counts here as well, so two means that both wanted tabs were tried.
  EXPECT_EQ(tabs_requested.size(), 2u) << "no Live tab";
  EXPECT_EQ(feed_reads(), 0u);
}

TEST_F(ChannelUploads, AFailedVideosTabFallsBackToTheFeedWithoutTheOtherTabs) {
  tab(kChannelVideosParams, "innertube/browse/error-channel-invalid-id-400-2026-01.json", 400);
  tab(kChannelShortsParams, "innertube/browse/channel-tab-shorts-2026-01.json");
  feed(std::vector<std::pair<std::string, bool>>{{"feedvideo01", false}, {"feedshort01", true}});
  auto videos = fetch(true, true, true);
  ASSERT_TRUE(videos.ok()) << videos.error().to_string();
  // The Videos tab is requested first and decides the route. Once it fails, the Shorts tab is not
  // tried even though an answer is waiting for it.
  EXPECT_EQ(tabs_requested.size(), 1u);
  auto reads = server.requests_to("/feeds/videos.xml");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].param("channel_id"), subscription.channel_id);
  ASSERT_EQ(videos->size(), 2u) << "Shorts of the feed kept when asked for";
  EXPECT_EQ((*videos)[0].channel_id, subscription.channel_id);
  EXPECT_EQ((*videos)[0].channel_avatar, subscription.avatar)
      << "the feed has no avatar; the subscription lends its own";
  EXPECT_EQ(stored().name, "Stored name") << "a failed page refreshes nothing";
}

// Regression: a channel page that answered but listed no video (a consent page, a layout we do not
// read) replaced the channel's cached feed with an empty list.
TEST_F(ChannelUploads, AVideosTabWithoutVideosFallsBackToTheFeed) {
  // Both pages are answered with status 200, so the fall-back has to be triggered by the lack of
  // videos and not by an error.
  for (const char* empty_page :
       {"innertube/browse/channel-age-gate-2026-01.json", "innertube/browse/home-web-empty-2023-12-24.json"}) {
    SCOPED_TRACE(empty_page);
    // The count of feed reads below is per page, so the requests of the previous round have to go
    // first.
    server.clear_requests();
    tab(kChannelVideosParams, empty_page);
    feed(std::vector<std::pair<std::string, bool>>{{"feedvideo01", false}});
    auto videos = fetch(true, false, false);
    ASSERT_TRUE(videos.ok()) << videos.error().to_string();
    ASSERT_EQ(videos->size(), 1u);
    EXPECT_EQ((*videos)[0].id, "feedvideo01");
    EXPECT_EQ(feed_reads(), 1u);

    // With no videos on the page and the feed refused, the result must be an error. A successful
    // empty list would replace the cached one, as the refresh test further down shows for its
    // empty channel.
    feed(std::nullopt);
    auto feed_fails = fetch(true, false, false);
    EXPECT_FALSE(feed_fails.ok()) << "the channel counts as failed and keeps its cached list";

    feed(std::vector<std::pair<std::string, bool>>{});
    auto feed_empty = fetch(true, false, false);
    ASSERT_TRUE(feed_empty.ok()) << "only an empty feed empties the list";
    EXPECT_TRUE(feed_empty->empty());
  }
}

TEST_F(ChannelUploads, TheRssRouteNeverAsksForTabsAndDropsShortsUnlessAskedFor) {
  feed(
      std::vector<std::pair<std::string, bool>>{{"feedvideo01", false}, {"feedshort01", true}, {"feedvideo02", false}});
  // Live streams are asked for here and still cause no tab request, because without the full flag
  // the tabs are not used at all.
  auto without_shorts = fetch(false, false, true);
  ASSERT_TRUE(without_shorts.ok());
  std::vector<std::string> ids;
  for (const auto& v : *without_shorts) ids.push_back(v.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"feedvideo01", "feedvideo02"}));

  auto with_shorts = fetch(false, true, true);
  ASSERT_TRUE(with_shorts.ok());
  EXPECT_EQ(with_shorts->size(), 3u);
  EXPECT_TRUE(tabs_requested.empty());
  // This is 2025-06-15 03:20:00 UTC, the time written into each entry by feed(). The made-up
  // week-old time must not replace a real one.
  EXPECT_EQ((*with_shorts)[0].published_ts, 1'749'957'600) << "the feed's own times stay";

  // A real recorded feed.
  test::FakeResponse recorded;
  recorded.body = test::read_fixture("innertube/rss/feed-kurzgesagt-2026-01.xml");
  recorded.content_type = "application/atom+xml; charset=UTF-8";
  server.on("GET", "/feeds/videos.xml", recorded);
  auto real = fetch(false, true, false);
  ASSERT_TRUE(real.ok());
  EXPECT_EQ(real->size(), 15u);
  for (const auto& v : *real) EXPECT_TRUE(test::is_video_id(v.id)) << v.id;
}

TEST_F(ChannelUploads, APageWithoutANameLeavesTheSubscriptionAlone) {
  // The recorded Videos tab with its channel metadata taken out: videos, but no name.
  auto doc = test::load_json(test::fixture_path("innertube/browse/channel-tab-videos-2026-05.json"));
  // Copying just the contents into a new object drops the metadata, which leaves the same 30
  // videos on a page that does not name its channel.
  std::string contents = doc.root()["contents"].to_json();
  tab(kChannelVideosParams, R"({"contents":)" + contents + "}");
  auto videos = fetch(true, false, false);
  ASSERT_TRUE(videos.ok());
  EXPECT_EQ(videos->size(), 30u);
  EXPECT_EQ(stored().name, "Stored name");
  for (const auto& v : *videos) {
    EXPECT_EQ(v.channel_name, "Stored name");
    // The week-old default belongs to the Shorts tab. A Videos entry without a readable time stays
    // undated instead of passing for a week old.
    EXPECT_FALSE(v.published_ts && *v.published_ts == kNow - 604'800) << "Videos-tab entries get no made-up time";
  }

  // A page with a name but no avatar renames and keeps the stored avatar.
  tab(kChannelVideosParams,
      R"({"metadata":{"channelMetadataRenderer":{"title":"New name"}},"contents":)" + contents + "}");
  // The contents are the same as before, so the stored name can change just because of the new
  // metadata. The missing avatar must be taken as unknown and not written over the stored one.
  ASSERT_TRUE(fetch(true, false, false).ok());
  EXPECT_EQ(stored().name, "New name");
  EXPECT_EQ(stored().avatar, subscription.avatar);
}

// Regression: a channel unfollowed while the refresh read its page was followed again by the page's
// name and avatar.
TEST_F(ChannelUploads, AChannelUnfollowedMeanwhileIsNotFollowedAgain) {
  tab(kChannelVideosParams, "innertube/browse/channel-tab-videos-2026-05.json");
  // Unfollowing before the fetch gives the same state as doing it midway: the fetch still holds
  // the subscription record while the store no longer has the row.
  EXPECT_TRUE(db->unsubscribe_channel(subscription.channel_id));
  auto videos = fetch(true, false, false);
  ASSERT_TRUE(videos.ok()) << videos.error().to_string();
  // The videos are still returned. What has to be held back is the write of the name and avatar,
  // which would create the row again.
  EXPECT_EQ(videos->size(), 30u);
  EXPECT_FALSE(db->is_subscribed(subscription.channel_id));
  EXPECT_TRUE(db->list_subscriptions().value().empty());
}

TEST(ChannelVideoDefaults, TabEntriesTakeTheSubscriptionsNameIdAndAWeekOldTime) {
  SubscriptionRecord s{"UCsub", "Sub", std::nullopt};
  ManualClock clock(kNow);
  VideoItem bare;
  bare.id = "aaaaaaaaaaa";
  // The defaults fill gaps alone. This entry has nothing but an id, so name, channel id and time
  // are all supplied, while the avatar stays empty because the subscription has none to lend.
  auto filled = fill_channel_video_defaults(s, bare, clock);
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->channel_name, "Sub");
  EXPECT_EQ(filled->channel_id, "UCsub");
  EXPECT_EQ(filled->published_ts, kNow - 604'800);
  EXPECT_FALSE(filled->channel_avatar);

  VideoItem dated = bare;
  dated.channel_name = "Own";
  dated.channel_id = "UCown";
  dated.published_ts = 5;
  // Comparing the whole item shows that no value already present is overwritten, not even a time
  // as old as 5.
  EXPECT_EQ(*fill_channel_video_defaults(s, dated, clock), dated);

  // Entries that are not videos give no value, which lets a caller drop them from a tab's list.
  EXPECT_FALSE(fill_channel_video_defaults(s, ChannelItem{"UCx", "x", {}, {}, {}, {}, {}}, clock));
  EXPECT_FALSE(fill_channel_video_defaults(s, PlaylistItem{"PLx", "x", {}, {}, {}, {}, {}}, clock));

  ManualClock before_1970(-10);
  // The clock is held at zero before the week is taken off. Plain subtraction from -10 would give
  // -604,810.
  EXPECT_EQ(fill_channel_video_defaults(s, bare, before_1970)->published_ts, -604'800);
}

}  // namespace
}  // namespace kelvarin

namespace kelvarin {
namespace {

// The store's refresh with this fetch: every followed channel fetched, the fresh lists cached.
class FeedRefresh : public test::FakeYouTube {
 protected:
  FeedRefresh() {
    auto opened = Store::open(dir / "kelvarin.db", clock, {});
    if (!opened.ok()) ADD_FAILURE() << opened.error().to_string();
    db = std::move(opened).value();

    // The answer depends on the request alone, without state shared between calls, so it does not
    // matter in which order the channels are fetched. The search text leaves out the closing quote
    // so that the start of an id is enough.
    server.on("POST", "/youtubei/v1/browse", [](const test::FakeRequest& request) {
      test::FakeResponse response;
      response.content_type = "application/json; charset=UTF-8";
      if (request.body.find(R"("browseId":"UCgood)") != std::string::npos) {
        response.body = test::read_fixture("innertube/browse/channel-tab-videos-2026-05.json");
      } else if (request.body.find(R"("browseId":"UCempty)") != std::string::npos) {
        response.body = test::read_fixture("innertube/browse/channel-age-gate-2026-01.json");
      } else {
        response.status = 400;
        response.body = test::read_fixture("innertube/browse/error-channel-invalid-id-400-2026-01.json");
      }
      return response;
    });
    server.on("GET", "/feeds/videos.xml", [](const test::FakeRequest& request) {
      test::FakeResponse response;
      // One channel has a feed here. The failing channel is therefore refused on both routes, and
      // the good one would fail too if it wrongly fell back.
      if (request.param("channel_id") == "UCemptyAAAAAAAAAAAAAAAAA") {
        response.body = R"(<?xml version="1.0"?><feed><title>Empty</title></feed>)";
        response.content_type = "application/atom+xml";
      } else {
        response.status = 404;
        response.body = "<html>not found</html>";
        response.content_type = "text/html";
      }
      return response;
    });
  }

  test::TempDir dir;
  ManualClock clock{kNow};
  std::unique_ptr<Store> db;
};

TEST_F(FeedRefresh, EachChannelsFreshListReplacesItsCacheAndAFailedOneKeepsItsOwn) {
  VideoItem old;
  old.id = "oldvideo001";
  old.title = "cached before";
  for (const char* id : {"UCgoodAAAAAAAAAAAAAAAAAA", "UCfailAAAAAAAAAAAAAAAAAA", "UCemptyAAAAAAAAAAAAAAAAA"}) {
    EXPECT_TRUE(db->upsert_subscription(id, id, std::nullopt));
    // All three start with the same cached video, so what is left in each cache afterwards shows
    // whether it was replaced, kept or emptied.
    EXPECT_TRUE(db->put_feed_cache(id, {old}));
  }
  auto progress = std::make_shared<FeedRefreshProgress>();
  auto result = refresh_subscription_feed(*db, std::nullopt, progress, channel_uploads_fetch(*db, locale),
                                          FeedFlags{true, false, false});
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  EXPECT_EQ(result->failed, 1u);
  // Progress counts finished channels whatever their outcome, so the failed one is included and
  // done reaches the total.
  EXPECT_EQ(progress->done.load(), 3u);
  EXPECT_EQ(progress->total.load(), 3u);

  auto good = db->get_feed_cache("UCgoodAAAAAAAAAAAAAAAAAA");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->videos.size(), 30u);
  auto failed = db->get_feed_cache("UCfailAAAAAAAAAAAAAAAAAA");
  ASSERT_TRUE(failed);
  ASSERT_EQ(failed->videos.size(), 1u);
  EXPECT_EQ(failed->videos[0].id, "oldvideo001") << "a failed channel keeps what it had";
  auto empty = db->get_feed_cache("UCemptyAAAAAAAAAAAAAAAAA");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->videos.empty()) << "the page showed nothing and the feed is empty: the list is empty now";

  // The good channel gives 30, the failed one its 1 cached video and the empty one 0, which makes
  // 31.
  EXPECT_EQ(result->items.size(), 31u) << "the merged feed: the fresh list and the failed channel's old one";
}

}  // namespace
}  // namespace kelvarin
