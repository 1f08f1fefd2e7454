// Signed-in TV feeds against a fake TV client: the recorded TV pages, paging, playlists, the
// history-removal tokens and the subscriptions feed's fallback.
#include "AccountsTestSupport.h"
#include "model/JsonView.h"
#include "TvTestSupport.h"

#include "api/accounts/TvFeeds.h"
#include "model/ItemFilters.h"

#include "Fixtures.h"
#include "settings/Settings.h"

namespace kelvarin::test {
namespace {

using TvFeedsTest = TvBrowseTest;

// Checks the signed-in feeds from request to result: the first page, its continuation, the merged
// subscription pages, the playlist view, and the side effect of history pages, which fill the
// shared store of removal tokens. The fixture logs a request's body in `tv_bodies` before calling
// `answer`, so an answer can depend both on the body and on how many requests came so far. A body
// with `browseId` asks for a first page, one with `continuation` for a later one. Tests set
// `answer` before the call and clear the log where they count requests again.
TEST_F(TvFeedsTest, RecordedHomePagesBecomeUniqueVideos) {
  // One function serves both recorded pages and tells them apart by the `continuation` member of
  // the request.
  answer = [](const Json& body) {
    return text(read_fixture(body.contains("continuation") ? "innertube/tv/tv-home-continuation-2025-07-30.json"
                                                           : "innertube/tv/tv-home-2025-07-30.json"));
  };
  auto first = auth::tv_home_feed();
  ASSERT_TRUE(first.ok()) << first.error().to_string();
  EXPECT_EQ(tv_bodies.at(0)["browseId"], "FEwhat_to_watch");
  EXPECT_EQ(tv_bodies.at(0)["context"]["client"]["clientName"], "TVHTML5");
  ASSERT_FALSE(first->videos.empty());
  ASSERT_TRUE(first->continuation);
  IdSet ids;
  for (const auto& v : first->videos) {
    // `insert` reports false for an id already present, so this fails on the first repeated video.
    EXPECT_TRUE(ids.insert(v.id).second) << v.id;
    EXPECT_FALSE(v.is_short);
  }

  auto next = auth::tv_browse_continuation(*first->continuation);
  ASSERT_TRUE(next.ok()) << next.error().to_string();
  EXPECT_EQ(tv_bodies.at(1)["continuation"], *first->continuation);
  EXPECT_EQ(tv_bodies.at(1)["context"]["client"]["hl"], "en");
  EXPECT_FALSE(next->videos.empty());
  // The home tiles' menus offer "Not interested", which removes nothing from the history.
  for (const auto& v : next->videos) EXPECT_FALSE(auth::history_feedback_token(v.id)) << v.id;
}

TEST_F(TvFeedsTest, HistoryPagesRememberRemovalTokensAndAskInEnglish) {
  // History requests used to carry the content language, while removal tokens are found by English
  // menu labels: with another language nothing could be removed.
  auto settings = default_settings();
  // A language other than English, so that the `en` seen in the requests can only come from the
  // history feed itself.
  settings.language = "de";
  use_settings(settings);
  answer = [](const Json& body) {
    // The tiles cover the label rules. Case does not matter, "Remove" alone is enough, "Not
    // interested" never counts even when it comes first, and a tile that is not a video can carry
    // a token too.
    if (body.contains("browseId"))
      return json(tv_page({tile({"v1", "A", {{"Not interested", "t-no"}, {"REMOVE from WATCH HISTORY", "t-v1"}}}),
                           tile({"v2", "B", {{"Remove", "t-v2"}}}), tile({"v3", "C", {{"Not interested", "t-no"}}}),
                           tile({"v4", "D", {{"Remove", "t-v4"}}, "", -1, -1, "TILE_CONTENT_TYPE_CHANNEL"})},
                          "next"));
    return json(tv_page({tile({"v1", "A", {{"Remove from history", "t-v1-later"}}})}));
  };
  auto page = auth::job_tv_history_feed();
  ASSERT_TRUE(page.ok()) << page.error().to_string();
  EXPECT_EQ(tv_bodies.at(0)["browseId"], "FEhistory");
  EXPECT_EQ(tv_bodies.at(0)["context"]["client"]["hl"], "en");
  EXPECT_EQ(tv_bodies.at(0)["context"]["client"]["gl"], "US");
  // Four tiles but three videos: v4 is a channel tile, left out of the list although its token is
  // stored.
  EXPECT_EQ(page->videos.size(), 3u);
  EXPECT_EQ(auth::history_feedback_token("v1"), "t-v1");
  EXPECT_EQ(auth::history_feedback_token("v2"), "t-v2");
  EXPECT_EQ(auth::history_feedback_token("v3"), std::nullopt);
  EXPECT_EQ(auth::history_feedback_token("v4"), "t-v4") << "any tile with a removal entry counts";

  ASSERT_TRUE(auth::job_tv_browse_continuation(*page->continuation).ok());
  // Continuations ask in English as well, since their pages are searched for the same English
  // labels.
  EXPECT_EQ(tv_bodies.at(1)["context"]["client"]["hl"], "en");
  EXPECT_EQ(auth::history_feedback_token("v1"), "t-v1-later") << "the later page's token wins";
}

TEST_F(TvFeedsTest, HomeFirstPageLeavesTheTokensAlone) {
  // Every request gets the same removable tile, so whether a token is stored depends only on which
  // call was made.
  answer = [](const Json&) { return json(tv_page({tile({"v9", "A", {{"Remove", "t-v9"}}})})); };
  ASSERT_TRUE(auth::tv_home_feed().ok());
  ASSERT_TRUE(auth::tv_subscriptions_feed().ok());
  EXPECT_FALSE(auth::history_feedback_token("v9"));
  EXPECT_EQ(tv_bodies.at(0)["context"]["client"]["hl"], "en");  // the user's language, "en" by default
  // A continuation call is handed only a token, not the feed it belongs to, so its page is
  // searched whatever the feed. A removal entry on a later home page is therefore remembered.
  ASSERT_TRUE(auth::tv_browse_continuation("home-2").ok());
  EXPECT_EQ(auth::history_feedback_token("v9"), "t-v9") << "next pages of any feed are walked";
}

TEST(HistoryTokens, FirstMatchingMenuEntryInsideATile) {
  // Parses the value anew for each check, as the search works on the parsed document, not on the
  // builder's type.
  auto token = [](const Json& v) { return auth::find_history_feedback_tokens(JsonDocument::parse(v.dump())->root()); };
  // Entries are tried in order and those that do not match are passed over, so the second one
  // gives "b".
  EXPECT_EQ(token(Json{{"items", {menu_entry("Not interested", "a"), menu_entry("Remove from watch history", "b")}}}), "b");
  EXPECT_EQ(token(menu_entry("Remove", "c")), "c");
  // A label in another script does not match, which is why history pages have to be requested in
  // English.
  EXPECT_EQ(token(menu_entry("\xD0\x98\xD0\xA1\xD0\xA2\xD0\x9E\xD0\xA0\xD0\x98\xD0\xAF", "d")), std::nullopt);
  // The label matches but the entry carries no token, so there is nothing to return.
  EXPECT_EQ(token(Json{{"menuServiceItemRenderer", {{"text", {{"runs", {{{"text", "Remove"}}}}}}}}}), std::nullopt);
  EXPECT_EQ(token(menu_entry("History", "e")), "e");
  // A tile's inner tiles are not walked: the outer tile decides.
  std::vector<std::pair<std::string, std::string>> pairs;
  // The outer tile's own menu has no removal entry; the only one sits in the tile nested inside
  // it.
  Json outer = tile({"outer", "A", {{"Not interested", "x"}}});
  outer["tileRenderer"]["inner"] = tile({"inner", "B", {{"Remove", "y"}}});
  auth::find_history_video_ids(JsonDocument::parse(Json{{"a", {outer}}}.dump())->root(), pairs);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"outer", "y"}}))
      << "the outer tile's own walk finds the entry below it";
}

TEST_F(TvFeedsTest, SubscriptionPagesAreMergedOnce) {
  struct Case {
    // Upper limit on pages, the first one included.
    uint32_t pages;
    int fail_on;  // request number that fails (1-based), 0 for none
    size_t requests;
    std::vector<std::string> ids;
  };
  // The first page gives a and b, the second c and a again, the third a and d. A limit of 4 stops
  // after three requests because the third page has no continuation, and a limit of 2 stops
  // sooner. A limit of 0 still sends the first request but returns no videos.
  const Case cases[] = {
      {4, 0, 3, {"a", "b", "c", "d"}},  // three pages, the last without a continuation
      {2, 0, 2, {"a", "b", "c"}},
      {4, 3, 3, {"a", "b", "c"}},  // the third page fails: the first two are kept
      {0, 0, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    // The failing request is chosen by the log's size, so each case has to start with an empty
    // log.
    tv_bodies.clear();
    answer = [&](const Json& body) {
      // The current request is already logged, so the size is its 1-based number and `fail_on` 0
      // can never match.
      if (static_cast<int>(tv_bodies.size()) == c.fail_on) return json({{"error", 1}}, 500);
      if (body.contains("browseId")) return json(tv_page({tile({"a"}), tile({"b"})}, "p2"));
      if (body["continuation"] == "p2") return json(tv_page({tile({"c"}), tile({"a"})}, "p3"));
      return json(tv_page({tile({"a"}), tile({"d"})}));
    };
    auto videos = auth::tv_subscriptions_feed_pages(c.pages);
    ASSERT_TRUE(videos.ok()) << videos.error().to_string();
    std::vector<std::string> ids;
    for (const auto& v : *videos) ids.push_back(v.id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(tv_bodies.size(), c.requests);
  }
  // Nothing was collected before this failure, so there is no partial list to return, unlike the
  // third-page case above.
  answer = [](const Json&) { return json({{"error", 1}}, 500); };
  EXPECT_FALSE(auth::tv_subscriptions_feed_pages(4).ok()) << "a failing first page is the error";
}

TEST_F(TvFeedsTest, SubscriptionsFeedFallsBackToTheLocalRefresh) {
  answer = [](const Json&) { return json(tv_page({})); };
  auto progress = std::make_shared<FeedRefreshProgress>();
  auto local = auth::job_tv_subscriptions_feed(*db, ContentLocale{"en", "US"}, feed_flags_of(default_settings()),
                                               std::nullopt, progress, true);
  ASSERT_TRUE(local.ok()) << local.error().to_string();
  EXPECT_TRUE(local->items.empty());
  EXPECT_EQ(local->failed, 0u);
  EXPECT_EQ(tv_bodies.size(), 1u);

  answer = [](const Json&) {
    Json a = tile({"old"});
    Json b = tile({"new"});
    a["tileRenderer"]["metadata"]["tileMetadataRenderer"]["lines"][0]["lineRenderer"]["items"].push_back(
        line_item("3 days ago"));
    b["tileRenderer"]["metadata"]["tileMetadataRenderer"]["lines"][0]["lineRenderer"]["items"].push_back(
        line_item("1 hour ago"));
    return json(tv_page({a, b}));
  };
  auto account = auth::job_tv_subscriptions_feed(*db, ContentLocale{"en", "US"}, feed_flags_of(default_settings()),
                                                 std::nullopt, progress, true);
  ASSERT_TRUE(account.ok());
  ASSERT_EQ(account->items.size(), 2u);
  EXPECT_EQ(account->items[0].id, "new") << "newest first";
}

TEST_F(TvFeedsTest, PlaylistHeaderLines) {
  struct Case {
    std::vector<std::string> lines;
    std::optional<std::string> channel;
    std::optional<std::string> count;
  };
  // The channel name is taken only when it comes before the count: in the second case the name
  // follows "1 video" and is ignored. The bullet is never taken for either value.
  const Case cases[] = {
      {{"Some Channel", "\xE2\x80\xA2", "12 videos"}, "Some Channel", "12 videos"},
      {{"1 video", "Some Channel"}, std::nullopt, "1 video"},
      {{}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Json items = Json::array();
    for (const auto& l : c.lines) items.push_back(line_item(l));
    Json header{{"entityMetadataRenderer", {{"title", {{"simpleText", "Watch later"}}},
                                            {"lines", {{{"lineRenderer", {{"items", items}}}}}}}}};
    // The page takes its header from this round of the loop by reference, so the answer is valid
    // only until the round ends.
    answer = [&](const Json&) {
      Json a = tv_page({tile({"v1"}), tile({"v2"})}, "pl-next");
      a["header"] = header;
      return json(a);
    };
    auto info = auth::tv_browse_playlist("WL");
    ASSERT_TRUE(info.ok()) << info.error().to_string();
    // The request puts "VL" in front of the playlist id, while the result keeps the bare id.
    EXPECT_EQ(tv_bodies.back()["browseId"], "VLWL");
    EXPECT_EQ(info->playlist.id, "WL");
    EXPECT_EQ(info->playlist.title, "Watch later");
    EXPECT_EQ(info->playlist.channel_name, c.channel);
    EXPECT_EQ(info->playlist.video_count_text, c.count);
    // The header has no picture or video of its own; both the first video id and the thumbnail
    // come from the first tile.
    EXPECT_EQ(info->playlist.first_video_id, "v1");
    EXPECT_EQ(info->playlist.thumbnail, "https://i.ytimg.com/vi/v1/hq.jpg");
    EXPECT_EQ(info->videos.size(), 2u);
    EXPECT_EQ(info->continuation, "pl-next");
    EXPECT_FALSE(info->description);
  }
  // An answer with no header and no tiles still succeeds, with an empty title and the optional
  // values unset.
  answer = [](const Json&) { return json(Json::object()); };
  auto empty = auth::tv_browse_playlist("LL");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->playlist.title, "");
  EXPECT_FALSE(empty->playlist.first_video_id);
  EXPECT_FALSE(empty->playlist.thumbnail);
}

TEST_F(TvFeedsTest, PlaylistContinuationTakesTheRouteOfItsFirstPage) {
  answer = [](const Json&) { return json(tv_page({tile({"tv1"})})); };
  auto tv = auth::job_playlist_continuation(ContentLocale{"en", "US"}, "tok", true);
  ASSERT_TRUE(tv.ok());
  ASSERT_EQ(tv->items.size(), 1u);
  EXPECT_EQ(tv_bodies.size(), 1u);
  auto web = auth::job_playlist_continuation(ContentLocale{"en", "US"}, "tok", false);
  ASSERT_TRUE(web.ok());
  EXPECT_EQ(tv_bodies.size(), 1u) << "the anonymous client went without the token";
}

TEST_F(TvFeedsTest, SignedOutFeedsFailAtOnce) {
  auth::clear_auth_tokens();
  // All three calls are made while the list is built, before the loop checks the first result.
  for (auto r : {auth::tv_home_feed(), auth::tv_watch_history_feed(), auth::tv_browse_continuation("x")}) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "not signed in");
  }
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace kelvarin::test
