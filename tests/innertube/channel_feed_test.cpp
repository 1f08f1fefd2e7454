// A followed channel's recent uploads: the page route with its tabs, the RSS route and the fall-back
// between them, against the fake web host and a real store in a fresh folder.

#include <mutex>

#include "InnerTubeTestSupport.h"
#include "api/innertube/ChannelFeed.h"
#include "store/Store.h"
#include "store/Subscriptions.h"

namespace kelvarin {
namespace {

constexpr int64_t kNow = 1'750'000'000;

class ChannelUploads : public test::FakeYouTube {
 protected:
  ChannelUploads() {
    auto opened = Store::open(dir / "kelvarin.db", clock, {});
    if (!opened.ok()) ADD_FAILURE() << opened.error().to_string();
    db = std::move(opened).value();
    store_override.emplace(*db);
    upsert_subscription(subscription.channel_id, subscription.name, subscription.avatar);

    server.on("POST", "/youtubei/v1/browse", [this](const test::FakeRequest& request) {
      std::lock_guard lock(mutex);
      auto at = request.body.find(R"("params":")");
      std::string params =
          at == std::string::npos ? "" : request.body.substr(at + 10, request.body.find('"', at + 10) - at - 10);
      tabs_requested.push_back(params);
      auto it = tab_answers.find(params);
      if (it == tab_answers.end()) return test::FakeResponse{404, "{}"};
      return it->second;
    });
  }

  void tab(std::string_view params, const std::string& fixture, int status = 200) {
    test::FakeResponse response;
    response.status = status;
    response.body = fixture.starts_with("{") ? fixture : test::read_fixture(fixture);
    response.content_type = "application/json; charset=UTF-8";
    tab_answers[std::string(params)] = response;
  }

  // An RSS reader that records its calls and answers with `feed` (or fails when it is empty).
  ChannelFeedReader rss(std::optional<std::vector<VideoItem>> feed) {
    return [this, feed](std::string_view channel_id) -> Result<std::vector<VideoItem>> {
      std::lock_guard lock(mutex);
      rss_reads.emplace_back(channel_id);
      if (!feed) return Error("HTTP 404 for the feed");
      return *feed;
    };
  }

  Result<std::vector<VideoItem>> fetch(bool full, bool shorts, bool live, std::optional<std::vector<VideoItem>> feed) {
    return fetch_channel_uploads(subscription, full, shorts, live, rss(std::move(feed)), clock);
  }

  SubscriptionRecord stored() {
    for (auto& s : list_subscriptions()) {
      if (s.channel_id == subscription.channel_id) return s;
    }
    ADD_FAILURE() << "subscription gone";
    return {};
  }

  static VideoItem feed_video(std::string id, bool is_short) {
    VideoItem v;
    v.id = std::move(id);
    v.title = "from the feed";
    v.is_short = is_short;
    v.published_ts = kNow - 100;
    return v;
  }

  test::TempDir dir;
  ManualClock clock{kNow};
  std::unique_ptr<Store> db;
  std::optional<ScopedStoreOverride> store_override;
  SubscriptionRecord subscription{"UCTwECeGqMZee77BjdoYtI2Q", "Stored name", "https://yt3.ggpht.com/stored=s88"};

  std::mutex mutex;
  std::map<std::string, test::FakeResponse> tab_answers;
  std::vector<std::string> tabs_requested;
  std::vector<std::string> rss_reads;
};

TEST_F(ChannelUploads, ThePageRouteReadsTheVideosShortsAndLiveTabs) {
  tab(kChannelVideosParams, "innertube/browse/channel-tab-videos-2026-05.json");
  tab(kChannelShortsParams, "innertube/browse/channel-tab-shorts-2026-01.json");
  tab(kChannelLiveParams, "innertube/browse/channel-tab-streams-2026-05.json");
  auto videos = fetch(true, true, true, std::nullopt);
  ASSERT_TRUE(videos.ok()) << videos.error().to_string();

  // Regression: the Videos tab was asked for with a value that selects no tab.
  EXPECT_EQ(tabs_requested,
            (std::vector<std::string>{std::string(kChannelVideosParams), std::string(kChannelShortsParams),
                                      std::string(kChannelLiveParams)}));
  EXPECT_TRUE(rss_reads.empty());
  ASSERT_EQ(videos->size(), 30u + 48u + 30u);
  for (size_t i = 0; i < videos->size(); ++i) {
    const VideoItem& v = (*videos)[i];
    SCOPED_TRACE(v.id);
    EXPECT_TRUE(v.channel_id && !v.channel_name.empty() && v.channel_avatar);
    if (i >= 30 && i < 78) {
      EXPECT_TRUE(v.is_short);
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
  tab(kChannelShortsParams, "{}", 500);
  auto videos = fetch(true, true, false, std::nullopt);
  ASSERT_TRUE(videos.ok());
  EXPECT_EQ(videos->size(), 30u);
  EXPECT_EQ(tabs_requested.size(), 2u) << "no Live tab";
  EXPECT_TRUE(rss_reads.empty());
}

TEST_F(ChannelUploads, AFailedVideosTabFallsBackToTheFeedWithoutTheOtherTabs) {
  tab(kChannelVideosParams, "innertube/browse/error-channel-invalid-id-400-2026-01.json", 400);
  tab(kChannelShortsParams, "innertube/browse/channel-tab-shorts-2026-01.json");
  auto videos = fetch(true, true, true,
                      std::vector<VideoItem>{feed_video("feedvideo01", false), feed_video("feedshort01", true)});
  ASSERT_TRUE(videos.ok()) << videos.error().to_string();
  EXPECT_EQ(tabs_requested.size(), 1u);
  EXPECT_EQ(rss_reads, std::vector<std::string>{subscription.channel_id});
  ASSERT_EQ(videos->size(), 2u) << "Shorts of the feed kept when asked for";
  EXPECT_EQ((*videos)[0].channel_name, "Stored name");
  EXPECT_EQ((*videos)[0].channel_id, subscription.channel_id);
  EXPECT_EQ((*videos)[0].channel_avatar, subscription.avatar);
  EXPECT_EQ(stored().name, "Stored name") << "a failed page refreshes nothing";
}

// Regression: a channel page that answered but listed no video (a consent page, a layout we do not
// read) replaced the channel's cached feed with an empty list.
TEST_F(ChannelUploads, AVideosTabWithoutVideosFallsBackToTheFeed) {
  for (const char* empty_page :
       {"innertube/browse/channel-age-gate-2026-01.json", "innertube/browse/home-web-empty-2023-12-24.json"}) {
    SCOPED_TRACE(empty_page);
    rss_reads.clear();
    tab(kChannelVideosParams, empty_page);
    auto videos = fetch(true, false, false, std::vector<VideoItem>{feed_video("feedvideo01", false)});
    ASSERT_TRUE(videos.ok());
    ASSERT_EQ(videos->size(), 1u);
    EXPECT_EQ((*videos)[0].id, "feedvideo01");
    EXPECT_EQ(rss_reads.size(), 1u);

    auto feed_fails = fetch(true, false, false, std::nullopt);
    EXPECT_FALSE(feed_fails.ok()) << "the channel counts as failed and keeps its cached list";

    auto feed_empty = fetch(true, false, false, std::vector<VideoItem>{});
    ASSERT_TRUE(feed_empty.ok()) << "only an empty feed empties the list";
    EXPECT_TRUE(feed_empty->empty());
  }
}

TEST_F(ChannelUploads, TheRssRouteNeverAsksForTabsAndDropsShortsUnlessAskedFor) {
  VideoItem live = feed_video("feedlive001", false);
  live.is_live = true;
  std::vector<VideoItem> feed = {feed_video("feedvideo01", false), feed_video("feedshort01", true), live};

  auto without_shorts = fetch(false, false, false, feed);
  ASSERT_TRUE(without_shorts.ok());
  std::vector<std::string> ids;
  for (const auto& v : *without_shorts) ids.push_back(v.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"feedvideo01", "feedlive001"})) << "live videos always stay";

  auto with_shorts = fetch(false, true, true, feed);
  ASSERT_TRUE(with_shorts.ok());
  EXPECT_EQ(with_shorts->size(), 3u);
  EXPECT_TRUE(tabs_requested.empty());
  EXPECT_EQ((*with_shorts)[0].published_ts, kNow - 100) << "the feed's own times stay";
}

TEST_F(ChannelUploads, APageWithoutANameLeavesTheSubscriptionAlone) {
  // The recorded Videos tab with its channel metadata taken out: videos, but no name.
  auto doc = test::load_json(test::fixture_path("innertube/browse/channel-tab-videos-2026-05.json"));
  std::string contents = doc.root()["contents"].to_json();
  tab(kChannelVideosParams, R"({"contents":)" + contents + "}");
  auto videos = fetch(true, false, false, std::nullopt);
  ASSERT_TRUE(videos.ok());
  EXPECT_EQ(videos->size(), 30u);
  EXPECT_EQ(stored().name, "Stored name");
  for (const auto& v : *videos) {
    EXPECT_EQ(v.channel_name, "Stored name");
    EXPECT_FALSE(v.published_ts && *v.published_ts == kNow - 604'800) << "Videos-tab entries get no made-up time";
  }

  // A page with a name but no avatar renames and keeps the stored avatar.
  tab(kChannelVideosParams,
      R"({"metadata":{"channelMetadataRenderer":{"title":"New name"}},"contents":)" + contents + "}");
  ASSERT_TRUE(fetch(true, false, false, std::nullopt).ok());
  EXPECT_EQ(stored().name, "New name");
  EXPECT_EQ(stored().avatar, subscription.avatar);
}

TEST(ChannelVideoDefaults, TabEntriesTakeTheSubscriptionsNameIdAndAWeekOldTime) {
  SubscriptionRecord s{"UCsub", "Sub", std::nullopt};
  ManualClock clock(kNow);
  VideoItem bare;
  bare.id = "aaaaaaaaaaa";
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
  EXPECT_EQ(*fill_channel_video_defaults(s, dated, clock), dated);

  EXPECT_FALSE(fill_channel_video_defaults(s, ChannelItem{"UCx", "x", {}, {}, {}, {}, {}}, clock));
  EXPECT_FALSE(fill_channel_video_defaults(s, PlaylistItem{"PLx", "x", {}, {}, {}, {}, {}}, clock));

  ManualClock before_1970(-10);
  EXPECT_EQ(fill_channel_video_defaults(s, bare, before_1970)->published_ts, -604'800);
}

}  // namespace
}  // namespace kelvarin
