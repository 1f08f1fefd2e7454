// Signed web-client requests with the browser session: the authorization hashes, the headers and
// body, the answer classes, redirects, and the signed-in Home feed on a recorded answer.
#include "AccountsTestSupport.h"

#include "api/accounts/TvClient.h"
#include "api/http/Http.h"
#include "api/web/SignedRequests.h"
#include "core/Crypto.h"
#include "model/ItemParser.h"

#include "Fixtures.h"
#include "settings/Settings.h"

namespace kelvarin::test {
namespace {

using web::CookieMap;
using web::HashRow;

// The origin is part of the hashed text, so the fixed digests below hold for this value only.
// Tests that go through the fake server hash its own origin instead.
constexpr const char* kRealOrigin = "https://www.youtube.com";

TEST(SapisidHash, MatchesWorkedExamples) {
  // Digests computed independently: printf '<T> <value> <origin>' | sha1sum
  CookieMap cookies{{"SAPISID", "sapisid-value/A"}, {"__Secure-1PAPISID", "one-p"},
                    {"__Secure-3PAPISID", "three-p-value"}};
  EXPECT_EQ(web::collect_sapisid_hashes(cookies, 1'700'000'000, kRealOrigin),
            (std::vector<std::string>{"SAPISIDHASH 1700000000_0a005e306b043ebef4cea9c44115dedad2968fcf",
                                      "SAPISID1PHASH 1700000000_c44f49fded1e805923a42f00544386793964aa0f",
                                      "SAPISID3PHASH 1700000000_ae9f613fa399176e8cc53372d1b00dbb01b9841c"}));
}

TEST(SapisidHash, RowsPresentByCookie) {
  struct Case {
    CookieMap cookies;
    std::vector<std::string> labels;
  };
  // __Secure-3PAPISID stands in for a missing SAPISID, so it alone yields two rows.
  // __Secure-1PAPISID has no such role and yields only its own. Without any of the three cookies
  // the list is empty, which the request code treats as not connected.
  const Case cases[] = {
      {{{"__Secure-3PAPISID", "x"}}, {"SAPISIDHASH", "SAPISID3PHASH"}},
      {{{"__Secure-1PAPISID", "x"}}, {"SAPISID1PHASH"}},
      {{{"SAPISID", "x"}}, {"SAPISIDHASH"}},
      {{{"SID", "x"}, {"LOGIN_INFO", "y"}}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> labels;
    // Cuts each part at its first space, so only the labels are compared and the digests don't
    // matter.
    for (const auto& part : web::collect_sapisid_hashes(c.cookies, 5, kRealOrigin))
      labels.push_back(part.substr(0, part.find(' ')));
    EXPECT_EQ(labels, c.labels);
  }
  // With only the third-party cookie, both parts carry the same digest.
  auto parts = web::collect_sapisid_hashes({{"__Secure-3PAPISID", "x"}}, 5, kRealOrigin);
  // Compares everything from the space on, which is the time and the digest, since the labels
  // differ by design.
  EXPECT_EQ(parts[0].substr(parts[0].find(' ')), parts[1].substr(parts[1].find(' ')));
}

TEST(CookieHeader, PairsInNameOrder) {
  CookieMap cookies{{"__Secure-3PAPISID", "d"}, {"SID", "c"}, {"LOGIN_INFO", "a"}, {"SAPISID", "b"}};
  // The order is by byte value, and an underscore sorts after the capital letters, so the
  // __Secure- cookie comes last.
  EXPECT_EQ(web::format_cookie_pairs(cookies), "LOGIN_INFO=a; SAPISID=b; SID=c; __Secure-3PAPISID=d");
}

class SignedRequestTest : public AccountsTest {};

TEST_F(SignedRequestTest, RequestCarriesCookiesHashesAndTheWebContext) {
  connect_web();
  server.on("POST", "/youtubei/v1/player", json({{"ok", true}}));
  auto settings = default_settings();
  settings.language = "de";
  // An empty region is still sent, as an empty gl; the expected body below shows that the member
  // isn't left out.
  settings.region = "";
  use_settings(settings);

  // The caller's context must be replaced where it stands. Placing it between two other members
  // shows that it keeps its position and that the members around it survive.
  nlohmann::ordered_json body{{"videoId", "abc"}, {"context", "old"}, {"after", 1}};
  auto answer = web::innertube_post_signed_in("player", body);
  ASSERT_TRUE(answer.ok()) << answer.error().to_string();
  EXPECT_EQ(answer->root()["ok"].boolean(), true);

  auto request = server.requests_to("/youtubei/v1/player").at(0);
  EXPECT_EQ(request.query, "prettyPrint=false");
  EXPECT_EQ(body_of(request).dump(),
            R"({"videoId":"abc","context":{"client":{"clientName":"WEB","clientVersion":"2.20251120.01.00",)"
            R"("hl":"de","gl":""}},"after":1})");
  EXPECT_EQ(request.header("Cookie"),
            "LOGIN_INFO=AFmmF2swRQ:QW; SAPISID=sapisid-value/A; SID=sid-value; __Secure-3PAPISID=three-p-value");
  // The clock is the injected one and isn't advanced here, so the test can work out the same
  // second that went into the hashes.
  const std::string t = std::to_string(clock.unix_seconds());
  const std::string origin = server.origin();
  // Only two parts are expected, because the session has no __Secure-1PAPISID. Both use the same
  // time, hence the repeated {0}, and the origin hashed must equal the one sent in the Origin
  // header.
  EXPECT_EQ(request.header("Authorization"),
            fmt::format("SAPISIDHASH {0}_{1} SAPISID3PHASH {0}_{2}", t,
                        sha1_hex(t + " sapisid-value/A " + origin), sha1_hex(t + " three-p-value " + origin)));
  EXPECT_EQ(request.header("Origin"), origin);
  EXPECT_EQ(request.header("X-Origin"), origin);
  EXPECT_EQ(request.header("Referer"), origin + "/");
  EXPECT_EQ(request.header("X-Goog-AuthUser"), "0");
  EXPECT_EQ(request.header("X-Youtube-Bootstrap-Logged-In"), "true");
  EXPECT_EQ(request.header("X-Youtube-Client-Name"), "1");
  EXPECT_EQ(request.header("User-Agent"), kHttpUserAgent);
}

TEST_F(SignedRequestTest, WithoutUsableSessionNothingIsSent) {
  // Two ways to lack a usable session: here none is connected, and below cookies are given that
  // yield no hash. Both must give the same error and stop before anything is sent.
  auto none = web::innertube_post_signed_in("browse", nlohmann::ordered_json::object());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().to_string(), "browser sign-in not connected");
  auto no_hash = web::innertube_post_signed_in_with({{"SID", "x"}, {"LOGIN_INFO", "y"}}, "browse", {});
  ASSERT_FALSE(no_hash.ok());
  EXPECT_EQ(no_hash.error().to_string(), "browser sign-in not connected");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SignedRequestTest, AnswerClasses) {
  connect_web();
  struct Case {
    FakeResponse response;
    const char* error;  // nullptr: the JSON comes back
    const char* json;
  };
  // 401 and 403 ask the user to connect again, and other failing statuses are reported by number
  // only. A successful answer that isn't JSON, such as the HTML page, counts as success with a
  // null root.
  const Case cases[] = {
      {json({{"a", 1}}), nullptr, R"({"a":1})"},
      {text("<html>ok</html>", 200, "text/html"), nullptr, "null"},
      {json({{"error", 1}}, 401), "YouTube refused the browser session (HTTP 401). Connect it again.", nullptr},
      {json({{"error", 1}}, 403), "YouTube refused the browser session (HTTP 403). Connect it again.", nullptr},
      {json({{"error", 1}}, 400), "HTTP 400", nullptr},
      {json({{"error", 1}}, 404), "HTTP 404", nullptr},
      {text("", 503), "HTTP 503", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.response.status);
    server.on("POST", "/youtubei/v1/browse", c.response);
    auto answer = web::innertube_post_signed_in("browse", nlohmann::ordered_json::object());
    // A null error means success is expected, and only then is the json column read; the refused
    // rows leave it null.
    if (c.error) {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error().to_string(), c.error);
    } else {
      ASSERT_TRUE(answer.ok()) << answer.error().to_string();
      EXPECT_EQ(answer->root().to_json(), c.json);
    }
  }
  // The loop included a 401 and a 403, so the session has outlived both kinds of refusal.
  EXPECT_TRUE(web::web_session_connected()) << "a refusal leaves disconnecting to the caller";
}

TEST_F(SignedRequestTest, CredentialsAreNotCarriedAcrossARedirectToAnotherHost) {
  FakeServer other;
  // Answers whatever path is asked for, so a request that follows the redirect is recorded
  // wherever it lands.
  other.fallback([](const FakeRequest&) { return json({{"moved", true}}); });
  // The handler refers to the local second server, so it may run only while this test body does.
  auto redirect = [&](const FakeRequest&) {
    FakeResponse r;
    // 307 makes the client repeat the same method and body at the new address, so the POST
    // requests arrive there as POST.
    r.status = 307;
    r.headers = {{"Location", other.origin() + "/landing"}};
    return r;
  };
  server.on("POST", "/youtubei/v1/browse", redirect);

  connect_web();
  (void)web::innertube_post_signed_in("browse", nlohmann::ordered_json::object());
  // The device account sends its own credentials to the same path, so the second host would see a
  // leak from either client.
  sign_in_device();
  (void)auth::tv_innertube_post("browse", nlohmann::ordered_json::object());
  server.on("GET", "/api/stats/watchtime", redirect);
  web::WatchTracker tracker;
  tracker.video_id = "vid";
  (void)web::stats_ping_url(tracker, server.origin() + "/api/stats/watchtime?ns=yt", {});

  auto landed = other.requests();
  // Three senders were tried: the signed web client, the device client and the watch statistics
  // ping. Without this count, the loop below would pass on an empty list.
  ASSERT_EQ(landed.size(), 3u) << "every request was redirected";
  for (const auto& request : landed) {
    EXPECT_FALSE(request.has_header("Cookie"));
    EXPECT_FALSE(request.has_header("Authorization"));
  }
}

TEST_F(SignedRequestTest, HomeFeedKeepsUniqueLongVideosWithChannels) {
  connect_web();
  server.on("POST", "/youtubei/v1/browse", text(read_fixture("innertube/browse/home-web-2023-04-06.json")));
  auto page = web::web_home_feed();
  ASSERT_TRUE(page.ok()) << page.error().to_string();
  EXPECT_EQ(body_of(server.requests().back())["browseId"], "FEwhat_to_watch");
  ASSERT_FALSE(page->items.empty());
  EXPECT_TRUE(page->continuation.has_value());

  // The same answer unfiltered holds Shorts; the feed holds none of them and no repeats.
  ItemPage raw;
  // Parses the recorded answer without the feed's filter, to have something to compare the
  // filtered page with.
  parse_items(JsonDocument::parse(read_fixture("innertube/browse/home-web-2023-04-06.json")).value().root(), raw);
  size_t shorts = 0;
  for (const auto& item : raw.items)
    if (const auto* v = as_video(item); v && v->is_short) ++shorts;
  // If the recording held no Shorts, the check that the feed has none would prove nothing.
  EXPECT_GT(shorts, 0u);
  IdSet ids;
  for (const auto& item : page->items) {
    const VideoItem* v = as_video(item);
    // as_video gives null for an item of another kind, so this also shows that channels and
    // playlists were left out. It must stop the test, since the next lines dereference the
    // pointer.
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->is_short);
    EXPECT_FALSE(v->channel_name.empty());
    // The insert reports false for an id already present, which is how a repeated video is found.
    EXPECT_TRUE(ids.insert(v->id).second) << v->id;
  }

  // An empty object is still a valid page. The interest here is in the request, which must carry
  // the token as continuation.
  server.on("POST", "/youtubei/v1/browse", json(nlohmann::ordered_json::object()));
  auto next = web::web_home_feed_continuation("TOKEN-2");
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(body_of(server.requests().back())["continuation"], "TOKEN-2");
}

TEST(FeedFilter, DropsShortsNamelessRepeatsAndOtherKinds) {
  auto video = [](std::string id, std::string channel, bool is_short = false) {
    VideoItem v;
    v.id = std::move(id);
    v.channel_name = std::move(channel);
    v.is_short = is_short;
    return Item(v);
  };
  ItemPage page;
  // Of seven items two remain. The Short, the channel, the video without a channel name and the
  // playlist are dropped, and the second "a" is a repeat.
  page.items = {video("a", "A"), video("s", "S", true), Item(ChannelItem{"UC1", "c"}), video("n", ""),
                video("a", "A again"), Item(PlaylistItem{"PL", "p"}), video("b", "B")};
  page.continuation = "next";
  auto filtered = web::parse_web_feed_items(page);
  ASSERT_EQ(filtered.items.size(), 2u);
  // The channel name tells the two "a" videos apart and shows that the first one is kept.
  EXPECT_EQ(as_video(filtered.items[0])->channel_name, "A");
  EXPECT_EQ(as_video(filtered.items[1])->id, "b");
  // The continuation has to pass through unchanged, or paging would stop at the first filtered
  // page.
  EXPECT_EQ(filtered.continuation, "next");
}

}  // namespace
}  // namespace kelvarin::test
