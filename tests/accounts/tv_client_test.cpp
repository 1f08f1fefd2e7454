// The TV client's request routine and its answer readers: playlists and video tiles.
#include "AccountsTestSupport.h"

#include "api/accounts/TvClient.h"
#include "api/accounts/TvTiles.h"
#include "model/JsonView.h"
#include "settings/Settings.h"

namespace kelvarin::test {
namespace {

// Checks both directions of the TV client: what its request routine puts on the wire, and how
// answers turn into playlists and videos. The request tests use the accounts fixture with its fake
// server and have to call `sign_in_device` first, because the routine refuses before sending
// otherwise. The reader tests parse JSON or pages built on the spot and need no server. The
// account playlists test joins the two, from the request to the list read from its answer.
class TvClientTest : public AccountsTest {};

TEST_F(TvClientTest, NotSignedInSendsNothing) {
  auto answer = auth::tv_innertube_post("browse", {{"browseId", "FEwhat_to_watch"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().to_string(), "not signed in");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(TvClientTest, RequestCarriesTheTvIdentity) {
  sign_in_device("bearer-1");
  server.on("POST", "/youtubei/v1/browse", json({{"ok", 1}}));
  auto settings = default_settings();
  // An empty language is sent as an empty `hl`, not swapped for a default, as the expected body
  // below shows.
  settings.language = "";
  settings.region = "DE";
  use_settings(settings);

  // The caller's own `context` is replaced as a whole, not merged: `old` is gone from the sent
  // body. The new one keeps the old one's place between `browseId` and `params`.
  nlohmann::ordered_json body{{"browseId", "FEhistory"}, {"context", {{"old", true}}}, {"params", "p"}};
  ASSERT_TRUE(auth::tv_innertube_post("browse", body).ok());
  // The third argument sets `hl` for this request, overriding the empty language of the settings.
  ASSERT_TRUE(auth::tv_innertube_post("browse", {{"browseId", "x"}}, "en").ok());

  auto requests = server.requests_to("/youtubei/v1/browse");
  ASSERT_EQ(requests.size(), 2u);
  const auto& r = requests[0];
  EXPECT_EQ(r.query, "prettyPrint=false");
  EXPECT_EQ(r.header("Authorization"), "Bearer bearer-1");
  EXPECT_EQ(r.header("User-Agent"), auth::kTvUserAgent);
  EXPECT_EQ(r.header("X-YouTube-Client-Name"), "7");
  EXPECT_EQ(r.header("X-YouTube-Client-Version"), "7.20251120.13.00");
  EXPECT_EQ(r.header("Origin"), server.origin());
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  // Comparing the dumped text pins the order of the members as well as their values.
  EXPECT_EQ(body_of(r).dump(),
            R"({"browseId":"FEhistory","context":{"client":{"clientName":"TVHTML5","clientVersion":"7.20251120.13.00",)"
            R"("hl":"","gl":"DE"}},"params":"p"})");
  EXPECT_EQ(body_of(requests[1])["context"]["client"]["hl"], "en");
}

TEST_F(TvClientTest, RefusalIsAnErrorButKeepsTheAccount) {
  sign_in_device();
  server.on("POST", "/youtubei/v1/browse", json({{"error", {{"code", 401}}}}, 401));
  auto answer = auth::tv_innertube_post("browse", {{"browseId", "FEwhat_to_watch"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().to_string().rfind("HTTP 401: ", 0), 0u) << answer.error().to_string();
  // A 401 is reported to the caller only; the stored sign-in stays, so one refused request does
  // not log the user out.
  EXPECT_TRUE(auth::device_signed_in());
}

nlohmann::ordered_json playlist_tile(const std::string& id, nlohmann::ordered_json extra = nlohmann::ordered_json::object()) {
  nlohmann::ordered_json tile{{"contentType", "TILE_CONTENT_TYPE_PLAYLIST"}, {"contentId", id}};
  // Assigned after the fixed members, so an extra with the same key would replace the fixed value.
  for (auto it = extra.begin(); it != extra.end(); ++it) tile[it.key()] = it.value();
  return {{"tileRenderer", tile}};
}

// Takes the text object ready made, so a test can pass either of its two shapes, `simpleText` or
// `runs`.
nlohmann::ordered_json line(const nlohmann::ordered_json& text) { return {{"lineItemRenderer", {{"text", text}}}}; }

TEST(TvPlaylists, TilesBecomePlaylists) {
  // Four line items, of which the empty one is to vanish. The rest are joined with single spaces,
  // whichever text shape they use, into "12 videos", the bullet and "Updated today".
  nlohmann::ordered_json metadata{
      {"tileMetadataRenderer",
       {{"title", {{"simpleText", "Road trip"}}},
        {"lines",
         {{{"lineRenderer",
            {{"items", {line({{"simpleText", "12 videos"}}), line({{"simpleText", "\xE2\x80\xA2"}}),
                        line({{"simpleText", ""}}), line({{"runs", {{{"text", "Updated today"}}}}})}}}}}}}}}};
  // The last entry of the list is taken, and its address without a scheme gains "https:".
  nlohmann::ordered_json thumbs{
      {"tileHeaderRenderer",
       {{"thumbnail", {{"thumbnails", {{{"url", "https://i.ytimg.com/big.jpg"}}, {{"url", "//i.ytimg.com/last.jpg"}}}}}}}}};
  // Six tiles give three playlists. The second PL1 is dropped and the first one's data kept, the
  // video tile has the wrong type, and a numeric `contentId` is no id. PL3 has an empty thumbnail
  // list, which must read as no thumbnail.
  nlohmann::ordered_json answer{
      {"contents",
       {playlist_tile("PL1", {{"metadata", metadata}, {"header", thumbs}}),
        playlist_tile("PL1", {{"metadata", {{"tileMetadataRenderer", {{"title", {{"simpleText", "second"}}}}}}}}),
        playlist_tile("PL2"),
        {{"tileRenderer", {{"contentType", "TILE_CONTENT_TYPE_VIDEO"}, {"contentId", "vid"}}}},
        {{"tileRenderer", {{"contentType", "TILE_CONTENT_TYPE_PLAYLIST"}, {"contentId", 5}}}},
        playlist_tile("PL3", {{"header", {{"tileHeaderRenderer", {{"thumbnail", {{"thumbnails", nlohmann::ordered_json::array()}}}}}}}})}}};
  auto doc = JsonDocument::parse(answer.dump());
  auto playlists = auth::read_account_playlists(doc->root());
  ASSERT_EQ(playlists.size(), 3u);
  EXPECT_EQ(playlists[0], (PlaylistItem{"PL1", "Road trip", "https://i.ytimg.com/last.jpg", std::nullopt,
                                        std::nullopt, "12 videos \xE2\x80\xA2 Updated today", std::nullopt}));
  // A tile with nothing but an id is still listed, with an empty title.
  EXPECT_EQ(playlists[1], (PlaylistItem{"PL2", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(playlists[2].id, "PL3");
  EXPECT_FALSE(playlists[2].thumbnail);
}

TEST_F(TvClientTest, AccountPlaylistsRequest) {
  sign_in_device();
  server.on("POST", "/youtubei/v1/browse", json({{"contents", {playlist_tile("WL")}}}));
  auto playlists = auth::tv_account_playlists();
  ASSERT_TRUE(playlists.ok());
  ASSERT_EQ(playlists->size(), 1u);
  EXPECT_EQ(body_of(server.requests().at(0))["browseId"], "FEplaylist_aggregation");
  // Registering the same route again replaces its answer.
  server.on("POST", "/youtubei/v1/browse", json(nlohmann::ordered_json::object()));
  // An answer without playlists is an empty success, not an error.
  EXPECT_TRUE(auth::tv_account_playlists()->empty());
}

TEST(TvTiles, UniqueVideosWithPublishTimes) {
  // Relative ages are turned into times from this clock: "2 days ago" is 1,700,000,000 - 172,800 =
  // 1,699,827,200. The context has to be in scope while the tiles are converted.
  ManualClock clock(1'700'000'000);
  auth::ScopedAccountsContext context(clock, ".");
  auto video = [](std::string id, std::optional<std::string> text, std::optional<int64_t> ts = std::nullopt) {
    VideoItem v;
    v.id = std::move(id);
    v.published_text = std::move(text);
    v.published_ts = ts;
    return Item(v);
  };
  ItemPage page;
  // Six items give three videos. Channel and playlist are skipped, and the second "a" is dropped,
  // so the first one's age counts. "no age" cannot be read and leaves the time unset, while "c"
  // keeps its given 42 in spite of its text.
  page.items = {Item(ChannelItem{"UC", "c"}), video("a", "2 days ago"), video("b", "no age", std::nullopt),
                video("a", "1 day ago"), video("c", "5 years ago", 42), Item(PlaylistItem{"PL", "p"})};
  page.continuation = "more";
  auto out = auth::tv_tile_to_video(page);
  ASSERT_EQ(out.videos.size(), 3u);
  EXPECT_EQ(out.videos[0].published_ts, 1'700'000'000 - 2 * 86'400);
  EXPECT_EQ(out.videos[1].published_ts, std::nullopt);
  EXPECT_EQ(out.videos[2].published_ts, 42);
  EXPECT_EQ(out.continuation, "more");

  // A page without a single video still hands on its continuation, so paging can go on past it.
  ItemPage others;
  others.items = {Item(ChannelItem{"UC", "c"})};
  others.continuation = "next";
  auto empty = auth::tv_tile_to_video(others);
  EXPECT_TRUE(empty.videos.empty());
  EXPECT_EQ(empty.continuation, "next");
}

}  // namespace
}  // namespace kelvarin::test
