// Watch-history reporting: the statistics address rules, the ping parameters and their schedule on
// an injected clock, the signature-timestamp cache, and the reporting thread, against a fake site.
#include "AccountsTestSupport.h"

#include <fmt/format.h>

namespace kelvarin::test {
namespace {

using namespace std::chrono_literals;
using web::QueryPairs;
using web::WatchProgress;
using web::WatchStart;
using web::WatchStop;

// Installs the default endpoints for this scope, because the accepted host follows the endpoints
// in force: the fixture tests further down get addresses on server.origin() through the same
// reporting code.
TEST(StatsAddress, OnlyTheSiteAndItsSubdomainsOverHttps) {
  ScopedEndpoints real(Endpoints{});
  struct Case {
    const char* base;
    bool ok;
  };
  const Case cases[] = {
      {"https://s.youtube.com/api/stats/playback?ns=yt", true},
      {"https://www.youtube.com/api/stats/watchtime", true},
      {"https://youtube.com", true},
      {"https://s.youtube.com?x=1", true},
      {"http://s.youtube.com/api/stats/playback", false},
      {"https://s.youtube.com:443/api", false},
      {"https://user@s.youtube.com/api", false},
      {"https://s.youtube.com@evil.com/api", false},
      {"https://evil.com/?host=.youtube.com", false},
      {"https://evil.com#.youtube.com", false},
      {"https://notyoutube.com/api", false},
      {"https://s.youtube.com.evil.com/api", false},
      {"https://s..youtube.com/api", false},
      {"https://.youtube.com/api", false},
      {"https://s_x.youtube.com/api", false},
      {"https://s%2eyoutube.com/api", false},
      {"//s.youtube.com/api", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    auto status = web::check_stats_url(c.base);
    EXPECT_EQ(status.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(status.error().to_string(), "unexpected stats host");
    }
  }
}

TEST(StatsAddress, TextHelpers) {
  // The digit helpers return the leading run and stop at the first other character, so the "12"
  // after "z" is not picked up, and a minus sign yields an empty result rather than a negative
  // number.
  EXPECT_EQ(web::take_hex_digits("0aF9z12"), "0aF9");
  EXPECT_EQ(web::take_hex_digits("g1"), "");
  EXPECT_EQ(web::take_decimal_digits("20173,sts"), "20173");
  EXPECT_EQ(web::take_decimal_digits("-1"), "");
  // Empty pieces between ampersands are dropped and only the first "=" splits, so "c=x=y" keeps
  // "x=y" as its value. A bare "b" comes back from joining as "b=", so a round trip need not
  // reproduce the input text.
  EXPECT_EQ(web::collect_query_pairs("a=1&&b&c=x=y&"), (QueryPairs{{"a", "1"}, {"b", ""}, {"c", "x=y"}}));
  EXPECT_EQ(web::join_query_pairs({{"a", "1"}, {"b", ""}}), "a=1&b=");

  std::string token = web::random_token(16);
  EXPECT_EQ(token.size(), 16u);
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_NE(web::random_token(16), token);
}

TEST(PlayerScript, PlayerIdAndSignatureTimestamp) {
  // The address sits inside a script string with its slashes escaped as "\/", so the reader has to
  // accept that form as well as the plain one on the next case.
  EXPECT_EQ(web::read_player_id(R"(x "https:\/\/www.youtube.com\/s\/player\/9a8b7c6d\/www-widgetapi.vflset")"),
            "9a8b7c6d");
  EXPECT_EQ(web::read_player_id("src='/s/player/0011aa/x' and player\\/ffff"), "0011aa");
  EXPECT_EQ(web::read_player_id("no player here"), std::nullopt);
  // "zz" holds no hex digits, so the result is nullopt and not an empty id, which would otherwise
  // end up in a script path.
  EXPECT_EQ(web::read_player_id("/s/player/zz"), std::nullopt);

  EXPECT_EQ(web::read_signature_timestamp("a,signatureTimestamp:20173,b"), 20173u);
  EXPECT_EQ(web::read_signature_timestamp("a,sts:19999,b"), 19999u);
  // A first key without digits does not end the search: the reader goes on to "sts" and returns 5.
  // The 20-digit number in the next case exceeds 64 bits and gives nullopt instead of a wrapped
  // value.
  EXPECT_EQ(web::read_signature_timestamp("signatureTimestamp:x, sts:5"), 5u);
  EXPECT_EQ(web::read_signature_timestamp("sts:99999999999999999999"), std::nullopt);
  EXPECT_EQ(web::read_signature_timestamp("nothing"), std::nullopt);
}

// Fixture whose fake site serves the whole chain behind a start: /iframe_api names the player id,
// the id leads to base.js, base.js holds the timestamp 20173, and the player request carries it
// and returns the two statistics addresses.
class WatchReportTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    connect_web();
    // The id in this answer has to match the one in the base.js route below, or the lookup cannot
    // reach the timestamp.
    server.on("GET", "/iframe_api", [this](const FakeRequest&) {
      ++iframe_requests;
      return text(R"(var scriptUrl = 'https:\/\/www.youtube.com\/s\/player\/4fcd6e4a\/www-widgetapi.vflset';)");
    });
    server.on("GET", "/s/player/4fcd6e4a/player_ias.vflset/en_US/base.js",
              text("var a={x:1,signatureTimestamp:20173,y:2};"));
    // The body is built from the member on every request, so a test can edit player_answer after
    // SetUp and the next start sees the change.
    server.on("POST", "/youtubei/v1/player", [this](const FakeRequest&) { return json(player_answer); });
    server.on("GET", "/api/stats/playback", text(""));
    server.on("GET", "/api/stats/watchtime", text(""));
    // The playback address deliberately carries ver=9, which lets the start test show that an
    // existing parameter is overwritten rather than sent twice.
    player_answer = {
        {"videoDetails", {{"videoId", "vid"}, {"lengthSeconds", "212"}}},
        {"playbackTracking",
         {{"videostatsPlaybackUrl", {{"baseUrl", server.origin() + "/api/stats/playback?ns=yt&ver=9&docid=vid"}}},
          {"videostatsWatchtimeUrl", {{"baseUrl", server.origin() + "/api/stats/watchtime?ns=yt"}}}}}};
  }

  std::vector<FakeRequest> watchtime() { return server.requests_to("/api/stats/watchtime"); }
  // Needs at least one recorded watchtime request, since back() on an empty vector is undefined.
  FakeRequest last_watchtime() { return watchtime().back(); }

  nlohmann::ordered_json player_answer;
  std::atomic<int> iframe_requests{0};
  web::WatchReporter reporter;
};

TEST_F(WatchReportTest, StartSendsTheSignedPlayerRequestAndThePlaybackPing) {
  // The start says 100 seconds while the player answer says 212; the answer wins, as the tracker's
  // length shows.
  reporter.handle(WatchStart{"vid", 100});
  ASSERT_TRUE(reporter.tracker());
  EXPECT_EQ(reporter.tracker()->length, 212);

  auto player = body_of(server.requests_to("/youtubei/v1/player").at(0));
  // Compared as serialized text, so the order of the keys is checked along with their values.
  EXPECT_EQ(player.dump(),
            R"({"videoId":"vid","racyCheckOk":true,"contentCheckOk":true,"playbackContext":{"contentPlaybackContext":)"
            R"({"signatureTimestamp":20173,"html5Preference":"HTML5_PREF_WANTS"}},"context":{"client":{"clientName":)"
            R"("WEB","clientVersion":"2.20251120.01.00","hl":"en","gl":"US"}}})");

  auto pings = server.requests_to("/api/stats/playback");
  ASSERT_EQ(pings.size(), 1u);
  const auto& ping = pings[0];
  // The cpn is random for each start, so it is read from the tracker and placed in the expected
  // query.
  const std::string cpn = reporter.tracker()->cpn;
  EXPECT_EQ(cpn.size(), 16u);
  // Parameters already in the base address keep their place, with ver changed from 9 to 2, and the
  // new ones follow after docid.
  EXPECT_EQ(ping.query,
            fmt::format("ns=yt&ver=2&docid=vid&cpn={}&c=WEB&cver=2.20251120.01.00&cplayer=UNIPLAYER&cbr=Chrome&"
                        "cbrver=140.0.0.0&cos=Windows&cosver=10.0&cplatform=DESKTOP&fs=0&volume=100&muted=0&lact=1200&"
                        "len=212.000&rt=0.000&cmt=0&rtn=0&state=playing",
                        cpn));
  EXPECT_EQ(ping.header("Cookie"),
            "LOGIN_INFO=AFmmF2swRQ:QW; SAPISID=sapisid-value/A; SID=sid-value; "
            "__Secure-3PAPISID=three-p-value");
  EXPECT_EQ(ping.header("Referer"), server.origin() + "/watch?v=vid");
  EXPECT_EQ(ping.header("Origin"), server.origin());
  EXPECT_FALSE(ping.has_header("Authorization"));
}

TEST_F(WatchReportTest, WatchTimePingsFollowTheSchedule) {
  reporter.handle(WatchStart{"vid", 212});
  auto progress = [&](double position, bool playing = true) {
    reporter.handle(WatchProgress{"vid", position, playing});
    return watchtime().size();
  };
  // The clock and the reported position are moved separately; the clock decides when a ping is
  // due, and the position only fills its fields.
  clock.advance(9s);
  EXPECT_EQ(progress(9), 0u);
  clock.advance(1s);
  EXPECT_EQ(progress(10), 1u);
  EXPECT_EQ(last_watchtime().param("rt"), "10.000");
  EXPECT_EQ(last_watchtime().param("rtn"), "10");
  clock.advance(10s);
  EXPECT_EQ(progress(20), 2u);
  clock.advance(10s);
  EXPECT_EQ(progress(30), 3u);
  clock.advance(39s);
  EXPECT_EQ(progress(69), 3u) << "after three pings the spacing is 40 s";
  clock.advance(1s);
  EXPECT_EQ(progress(70), 4u);
  // The segment runs from the position of the previous ping, 30, to the current one, 70, so
  // consecutive pings cover the video without a gap.
  EXPECT_EQ(last_watchtime().param("st"), "30.000");
  EXPECT_EQ(last_watchtime().param("et"), "70.000");
  EXPECT_EQ(last_watchtime().param("state"), "playing");
  EXPECT_EQ(last_watchtime().param("idpj"), "-1");
  EXPECT_FALSE(last_watchtime().params.count("final"));

  // Only 2 s have passed since the last ping, far below the 40 s spacing, so this ping comes from
  // the state change alone. Repeating the same paused state then sends nothing.
  clock.advance(2s);
  EXPECT_EQ(progress(72, false), 5u) << "a pause is reported at once";
  EXPECT_EQ(last_watchtime().param("state"), "paused");
  EXPECT_EQ(progress(72, false), 5u);
  EXPECT_EQ(progress(72, true), 6u) << "and so is playing again";

  reporter.handle(WatchProgress{"other", 80, false});
  reporter.handle(WatchStop{"other", 80});
  EXPECT_EQ(watchtime().size(), 6u) << "messages of another video change nothing";
  ASSERT_TRUE(reporter.tracker());

  // The stop takes its position from the message and reports "paused" although the last progress
  // said playing; the tracker is dropped afterwards.
  reporter.handle(WatchStop{"vid", 75.25});
  EXPECT_FALSE(reporter.tracker());
  EXPECT_EQ(last_watchtime().param("final"), "1");
  EXPECT_EQ(last_watchtime().param("cmt"), "75.250");
  EXPECT_EQ(last_watchtime().param("state"), "paused");
}

TEST_F(WatchReportTest, SegmentStartAfterSeeks) {
  struct Case {
    double previous;
    double position;
    const char* st;
  };
  // Going forward by less than 120 s counts as continuous viewing, so st is the previous position:
  // 0 to 119.5 gives 0. A jump of 120 s or more, or any step back, starts a new segment at the new
  // position: 45 to 10 gives 10.
  const Case cases[] = {
      {30, 200, "200.000"}, {30, 45, "30.000"}, {45, 10, "10.000"}, {0, 119.5, "0.000"}, {0, 120, "120.000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    web::WatchTracker tracker;
    tracker.video_id = "vid";
    tracker.watchtime_url = server.origin() + "/api/stats/watchtime";
    // Started at the current instant, so no time has elapsed and the lower bound of 1 on rtn
    // becomes visible.
    tracker.started = clock.steady_now();
    tracker.last_position = c.previous;
    web::watchtime_ping(tracker, c.position, true, false);
    EXPECT_EQ(last_watchtime().param("st"), c.st);
    EXPECT_EQ(last_watchtime().param("et"), fmt::format("{:.3f}", c.position));
    EXPECT_EQ(last_watchtime().param("rtn"), "1") << "at least one second";
    // The ping itself advances last_position and the ping count; the next segment start and the
    // spacing depend on them.
    EXPECT_EQ(tracker.last_position, c.position);
    EXPECT_EQ(tracker.pings, 1u);
  }
}

TEST_F(WatchReportTest, NextStartEndsThePreviousVideoFirst) {
  reporter.handle(WatchStart{"vid", 212});
  clock.advance(12s);
  reporter.handle(WatchProgress{"vid", 12, true});
  server.clear_requests();
  reporter.handle(WatchStart{"vid", 212});
  auto requests = server.requests();
  ASSERT_GE(requests.size(), 2u);
  // With no stop message, the final ping uses the last reported position, 12. The player request
  // comes directly after it because the first start already cached the timestamp; otherwise
  // /iframe_api would come between them.
  EXPECT_EQ(requests[0].path, "/api/stats/watchtime");
  EXPECT_EQ(requests[0].param("final"), "1");
  EXPECT_EQ(requests[0].param("cmt"), "12.000");
  EXPECT_EQ(requests[0].param("state"), "paused");
  EXPECT_EQ(requests[1].path, "/youtubei/v1/player");
}

TEST_F(WatchReportTest, SignatureTimestampIsKeptForSixHours) {
  reporter.handle(WatchStart{"vid", 1});
  // Six hours are 21,600 s. At 21,599 the cached value still serves, and one second later it is
  // fetched again. Age counts from the fetch, so the use at 21,599 does not extend it.
  clock.advance(21'599s);
  reporter.handle(WatchStart{"vid", 1});
  EXPECT_EQ(iframe_requests, 1);
  clock.advance(1s);
  reporter.handle(WatchStart{"vid", 1});
  EXPECT_EQ(iframe_requests, 2);
}

TEST_F(WatchReportTest, PlayerRequestGoesAheadWithoutTimestamp) {
  server.on("GET", "/iframe_api", text("nothing useful"));
  reporter.handle(WatchStart{"vid", 1});
  EXPECT_TRUE(reporter.tracker());
  EXPECT_FALSE(body_of(server.requests_to("/youtubei/v1/player").at(0)).contains("playbackContext"));
  reporter.handle(WatchStart{"vid", 1});
  EXPECT_EQ(server.requests_to("/iframe_api").size(), 2u) << "a failed lookup is not cached";
}

TEST_F(WatchReportTest, LengthFallsBackToTheStartDuration) {
  // Only a positive number written as a string is taken from the answer. "0", the bare number 212,
  // "abc" and a missing key all lead to the 99.5 of the start message; the null entry stands for
  // the missing key.
  for (nlohmann::ordered_json length : {nlohmann::ordered_json("0"), nlohmann::ordered_json(212),
                                        nlohmann::ordered_json("abc"), nlohmann::ordered_json()}) {
    SCOPED_TRACE(length.dump());
    if (length.is_null()) player_answer["videoDetails"].erase("lengthSeconds");
    else player_answer["videoDetails"]["lengthSeconds"] = length;
    reporter.handle(WatchStart{"vid", 99.5});
    ASSERT_TRUE(reporter.tracker());
    EXPECT_EQ(server.requests_to("/api/stats/playback").back().param("len"), "99.500");
  }
}

TEST_F(WatchReportTest, NoTrackerWithoutUsableStatisticsAddresses) {
  struct Case {
    const char* pointer;
    nlohmann::ordered_json value;
  };
  const Case cases[] = {
      {"/playbackTracking/videostatsPlaybackUrl/baseUrl", 5},
      {"/playbackTracking/videostatsWatchtimeUrl", nullptr},
      {"/playbackTracking/videostatsPlaybackUrl/baseUrl", "https://evil.example/api/stats/playback"},
  };
  const auto original = player_answer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    // Restores the full answer before each row, so that each start fails because of its own change
    // and not an earlier one.
    player_answer = original;
    player_answer[nlohmann::ordered_json::json_pointer(c.pointer)] = c.value;
    reporter.handle(WatchStart{"vid", 1});
    // Both addresses must be usable before anything is sent: in the second row the playback
    // address is fine, yet no playback ping goes out. The stop that follows finds no tracker and
    // stays silent too.
    EXPECT_FALSE(reporter.tracker());
    reporter.handle(WatchStop{"vid", 5});
  }
  EXPECT_TRUE(watchtime().empty());
  EXPECT_TRUE(server.requests_to("/api/stats/playback").empty());
}

TEST_F(WatchReportTest, ThreadHandlesMessagesInOrder) {
  {
    web::WatchReportThread thread;
    thread.send(WatchStart{"vid", 212});
    // The pause makes this message send a ping at once; with playing set to true, nothing would be
    // due, as the clock has not moved.
    thread.send(WatchProgress{"vid", 3, false});
    thread.send(WatchStop{"vid", 4});
  }  // closing the channel lets the thread finish what was sent
  ASSERT_EQ(server.requests_to("/api/stats/playback").size(), 1u);
  auto pings = watchtime();
  ASSERT_EQ(pings.size(), 2u);
  EXPECT_EQ(pings[0].param("cmt"), "3.000");
  EXPECT_EQ(pings[1].param("final"), "1");
}

TEST_F(WatchReportTest, NothingIsSentWithoutSessionAndNoStartWithHistoryOff) {
  EXPECT_TRUE(web::watch_report_wanted(WatchStart{"vid", 1}, true));
  // Turning history off blocks only new starts. Progress is still wanted, so a video already being
  // tracked can be reported to its end, while a missing session blocks progress and stop even with
  // history on.
  EXPECT_FALSE(web::watch_report_wanted(WatchStart{"vid", 1}, false));
  EXPECT_TRUE(web::watch_report_wanted(WatchProgress{"vid", 1, true}, false));
  web::disconnect_web_session();
  EXPECT_FALSE(web::watch_report_wanted(WatchProgress{"vid", 1, true}, true));
  EXPECT_FALSE(web::watch_report_wanted(WatchStop{"vid", 1}, true));
}

}  // namespace
}  // namespace kelvarin::test
