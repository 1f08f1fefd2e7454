// Copying the account's history, searches and subscriptions into a real local store.
#include "AccountsTestSupport.h"
#include "TvTestSupport.h"
#include "model/JsonView.h"

#include "api/accounts/AccountSync.h"
#include "core/Crypto.h"
#include "store/History.h"
#include "store/Store.h"

#include "Fixtures.h"

namespace kelvarin::test {
namespace {

// The token passed here is the one the search import must send back in its Authorization header.
class AccountSyncTest : public TvBrowseTest {
 protected:
  AccountSyncTest() : TvBrowseTest("sync-token") {}
};

TEST(TileProgress, StartTimeThenPercentOfDuration) {
  struct Case {
    TileSpec spec;
    double progress;
    double duration;
  };
  // The numbers ending a spec are the watched percent and the start time in seconds. A start time
  // wins over the percent and is not cut to the duration ("a": 754 of 600). Without one, the
  // percent is applied: 50 % of 3600 is 1800. "b" expects 600 rather than 582, so 97 % counts as
  // watched to the end. In "g" a start time of 0 falls back to the percent, 12.5 % of 120 being
  // 15, and in "e" a percent without a duration gives 0.
  const Case cases[] = {
      {{"a", "C", {}, "10:00", 40, 754}, 754, 600},
      {{"b", "C", {}, "10:00", 97}, 600, 600},
      {{"c", "C", {}, "1:00:00", 50}, 1800, 3600},
      {{"d", "C", {}, "", 50, 30}, 30, 0},
      {{"e", "C", {}, "", 50}, 0, 0},
      {{"f", "C", {}, "2:00", -1, -1}, 0, 120},
      {{"g", "C", {}, "2:00", 12.5, 0}, 15, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec.id);
    auto doc = JsonDocument::parse(tile(c.spec)["tileRenderer"].dump());
    auto p = auth::read_tile_progress(doc->root());
    EXPECT_DOUBLE_EQ(p.progress, c.progress);
    EXPECT_DOUBLE_EQ(p.duration, c.duration);
  }
}

TEST_F(AccountSyncTest, HistoryPagesAreMergedInTheAccountsOrder) {
  // Five pages of two videos each, plus a channel tile that must not count.
  answer = [](const Json& body) {
    int page = body.contains("browseId") ? 1 : std::stoi(body["continuation"].get<std::string>());
    std::vector<Json> tiles{tile({"p" + std::to_string(page) + "a", "C", {}, "10:00", 50}),
                            tile({"p" + std::to_string(page) + "b", "C", {}, "", -1, 90}),
                            tile({"chan", "C", {}, "", -1, -1, "TILE_CONTENT_TYPE_CHANNEL"})};
    return json(tv_page(tiles, page < 5 ? std::to_string(page + 1) : ""));
  };
  auto added = auth::tv_watch_history(*db, 3);
  ASSERT_TRUE(added.ok()) << added.error().to_string();
  EXPECT_EQ(*added, 6u);
  EXPECT_EQ(tv_bodies.size(), 3u);
  EXPECT_EQ(tv_bodies[0]["browseId"], "FEhistory");
  EXPECT_EQ(tv_bodies[2]["continuation"], "3");

  auto entries = db->list_history("", kNoLimit).value();
  ASSERT_EQ(entries.size(), 6u);
  const int64_t now = clock.unix_seconds();
  const char* order[] = {"p1a", "p1b", "p2a", "p2b", "p3a", "p3b"};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(entries[i].video.id, order[i]);
    EXPECT_EQ(entries[i].watched_at, now - 60 * static_cast<int64_t>(i));
  }
  EXPECT_DOUBLE_EQ(entries[0].progress, 300);
  EXPECT_EQ(entries[0].video.duration_secs, 600u);
  EXPECT_DOUBLE_EQ(entries[1].progress, 90);
  EXPECT_DOUBLE_EQ(entries[1].duration, 0);

  EXPECT_EQ(*auth::tv_watch_history(*db, 3), 0u) << "nothing is new the second time";
  tv_bodies.clear();
  EXPECT_EQ(*auth::tv_watch_history(*db, 0), 0u);
  EXPECT_EQ(tv_bodies.size(), 1u) << "the first page is still asked for";
}

TEST_F(AccountSyncTest, LocalProgressIsNeverLowered) {
  VideoItem v;
  v.id = "known";
  v.title = "Local";
  ASSERT_TRUE(db->merge_history_entry(v, 900, 1000, 5).value_or(false));
  answer = [](const Json&) { return json(tv_page({tile({"known", "C", {}, "", -1, 300})})); };
  EXPECT_EQ(*auth::tv_watch_history(*db, 1), 0u);
  auto entries = db->list_history("", kNoLimit).value();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_DOUBLE_EQ(entries[0].progress, 900);
}

TEST_F(AccountSyncTest, LaterPageFailureKeepsWhatWasMerged) {
  answer = [](const Json& body) {
    if (body.contains("continuation")) return json({{"error", 1}}, 500);
    return json(tv_page({tile({"first"})}, "2"));
  };
  EXPECT_FALSE(auth::tv_watch_history(*db, 3).ok());
  EXPECT_EQ(db->list_history("", kNoLimit).value().size(), 1u);
}

TEST_F(AccountSyncTest, RecentSearchesBecomeSearchHistory) {
  server.on("GET", "/complete/search",
            text(R"([ "", ["first search", ["second search", 0, [512]], "   ", 7, [], "third"], {"k": 1}])", 200,
                 "application/json"));
  // The language is the caller's, whatever the process's settings say.
  const ContentLocale locale{"pt-BR", "BR"};
  auto added = auth::tv_import_search_history(*db, locale);
  ASSERT_TRUE(added.ok()) << added.error().to_string();
  EXPECT_EQ(*added, 3u);
  auto request = server.requests_to("/complete/search").at(0);
  EXPECT_EQ(request.query, "client=youtube-lr&ds=yt&xhr=t&q=&hl=pt-BR");
  EXPECT_EQ(request.header("Authorization"), "Bearer sync-token");
  EXPECT_EQ(db->match_search_history("", 10).value(),
            (std::vector<std::string>{"first search", "second search", "third"}));
  EXPECT_EQ(*auth::tv_import_search_history(*db, locale), 0u);

  server.on("GET", "/complete/search", text(R"(["only one"])", 200, "application/json"));
  EXPECT_EQ(*auth::tv_import_search_history(*db, locale), 0u);
  server.on("GET", "/complete/search", text("window.google.ac.h([])", 200, "text/javascript"));
  EXPECT_FALSE(auth::tv_import_search_history(*db, locale).ok()) << "an answer that is not JSON is an error";

  auth::clear_auth_tokens();
  auto signed_out = auth::tv_import_search_history(*db, locale);
  ASSERT_FALSE(signed_out.ok());
  EXPECT_EQ(signed_out.error().to_string(), "not signed in");
}

TEST(SubscriptionTabs, ChannelIdFromEndpointOrParams) {
  auto params_of = [](const std::string& text) { return base64_encode(text); };
  auto tab_with = [](Json endpoint) { return Json{{"endpoint", {{"browseEndpoint", std::move(endpoint)}}}}; };
  const std::string id = "UCJQAu1L3aq4Nf-7rgvaFceQ";
  struct Case {
    Json tab;
    std::optional<std::string> id;
  };
  // In the decoded params the id follows binary bytes, so it has to be searched for rather than
  // read from the start.
  std::string url_safe = params_of("\x8a\x03\x1a\x0a\x18" + id);
  // Rewrites standard base64 in the URL alphabet, which the reader has to accept too.
  for (auto& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  // A channel id in browseId wins over params; "FEsubscriptions" is no channel, so there the
  // params decide. The third case has its padding percent-encoded: 26 bytes leave one "=",
  // replaced by "%3D". An id is "UC" and 22 more characters, so 21 are too few, and a "!" in the
  // last place does not complete it. The "inner" case shows that the endpoint is found under
  // another key as well.
  const Case cases[] = {
      {tab_with({{"browseId", "UCdirect"}, {"params", params_of("x" + id)}}), "UCdirect"},
      {tab_with({{"browseId", "FEsubscriptions"}, {"params", url_safe}}), id},
      {tab_with({{"params", params_of("\x0a\x18" + id).substr(0, params_of("\x0a\x18" + id).find('=')) + "%3D"}}), id},
      {tab_with({{"params", params_of("UC" + std::string(21, 'a'))}}), std::nullopt},  // too short
      {tab_with({{"params", params_of("UC" + std::string(21, 'a') + "!")}}), std::nullopt},
      {tab_with({{"params", "***"}}), std::nullopt},
      {Json{{"inner", {{"browseEndpoint", {{"browseId", "UCfound"}}}}}}, "UCfound"},
      {Json{{"endpoint", {{"browseEndpoint", "text"}}}}, std::nullopt},
      {tab_with({{"browseId", "U"}}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab.dump());
    EXPECT_EQ(auth::subscription_tab_channel_id(JsonDocument::parse(c.tab.dump())->root()), c.id);
  }
}

TEST_F(AccountSyncTest, RecordedSubscriptionsPageFillsTheLocalList) {
  answer = [](const Json&) { return text(read_fixture("innertube/tv/tv-subscriptions-2025-08-22.json")); };
  EXPECT_TRUE(db->upsert_subscription("UCJQAu1L3aq4Nf-7rgvaFceQ", "old name", std::nullopt));
  auto added = auth::job_tv_sync_subscriptions(*db);
  ASSERT_TRUE(added.ok()) << added.error().to_string();
  EXPECT_EQ(*added, 959u) << "960 channels, one of them followed already";
  EXPECT_EQ(tv_bodies.at(0)["browseId"], "FEsubscriptions");
  auto subs = db->list_subscriptions().value();
  EXPECT_EQ(subs.size(), 960u);
  auto known =
      std::find_if(subs.begin(), subs.end(), [](const auto& s) { return s.channel_id == "UCJQAu1L3aq4Nf-7rgvaFceQ"; });
  ASSERT_NE(known, subs.end());
  EXPECT_NE(known->name, "old name") << "the name is refreshed";
  ASSERT_TRUE(known->avatar);
  EXPECT_EQ(known->avatar->rfind("https://yt3.googleusercontent.com/", 0), 0u) << *known->avatar;
  EXPECT_EQ(*auth::tv_sync_subscriptions(*db), 0u) << "counted once";
}

TEST_F(AccountSyncTest, HistoryJobRunsDespiteAFailedSearchImport) {
  server.on("GET", "/complete/search", text("", 500));
  answer = [](const Json&) { return json(tv_page({tile({"h1"})})); };
  auto added = auth::job_tv_sync_history(*db, ContentLocale{"en", "US"});
  ASSERT_TRUE(added.ok()) << added.error().to_string();
  EXPECT_EQ(*added, 1u);
}

TEST_F(AccountSyncTest, ARefusedWriteKeepsNoneOfTheSyncedChannelsAndReportsIt) {
  // Bug: each channel was written on its own and its failure dropped, so a sync that stopped
  // storing halfway reported success with part of the list.
  answer = [](const Json&) { return text(read_fixture("innertube/tv/tv-subscriptions-2025-08-22.json")); };
  ASSERT_TRUE(db->batch([](StoreBatch& b) {
    return b.connection().exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON subscriptions WHEN (SELECT COUNT(*) FROM subscriptions) >= 100 "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  }));
  auto added = auth::tv_sync_subscriptions(*db);
  ASSERT_FALSE(added.ok());
  EXPECT_NE(added.error().to_string().find("disk full"), std::string::npos) << added.error().to_string();
  EXPECT_TRUE(db->list_subscriptions().value().empty());
}

}  // namespace
}  // namespace kelvarin::test
